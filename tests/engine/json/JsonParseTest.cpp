#include <gtest/gtest.h>

#include <string>

#include "engine/json/JsonParse.h"
#include "tests/support/JsonReference.h"

namespace engine::json {
namespace {

std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The limits hold at their edges, and every refusal is a failure with a message, never an exception.
TEST(JsonParse, LimitsAndSyntaxErrorsAreFailures) {
  const Limits limits{16, 3};
  struct Case {
    std::string text;
    const char* error;  // empty: parses
  } cases[] = {
      {"[[[1]]]", ""},
      {"\"fourteen chars\"", ""},
      {"\"fifteen chars..\"", "size limit"},
      {"[[[[1]]]]", "depth limit"},
      {Nested(5000), "size limit"},
      {"", "not valid JSON"},
      {"{\"a\":", "not valid JSON"},
      {"[1] trailing", "not valid JSON"},
  };
  for (const Case& c : cases) {
    Result<nlohmann::json> r = Parse(c.text, limits);
    EXPECT_EQ(r.ok(), !*c.error) << c.text;
    EXPECT_NE(r.error().find(c.error), std::string::npos) << c.text << ": " << r.error();
  }
  // Deep nesting under a generous size limit stops at the depth limit, without deep recursion.
  EXPECT_NE(Parse(Nested(100000), Limits{1 << 20, 64}).error().find("depth limit"), std::string::npos);
}

// Parse reads every text as nlohmann's reader does: the same values of the same number kinds, the
// same refusals and error texts. The cases are those where a faster reader could read otherwise.
TEST(JsonParse, ReadsAsNlohmannReads) {
  using namespace std::string_literals;
  const std::string cases[] = {
      // numbers: the integer kinds, their edges, minus zero, exponents, doubles near their limits
      "[0, 1, -1, 18446744073709551615, 18446744073709551616, 9223372036854775807, -9223372036854775808]",
      "-9223372036854775809",
      "123456789012345678901234567890",
      "-0",
      "[-0]",
      "{\"a\":-0,\"b\":-0.0}",
      "[1e-0, 2E-05, -0e0, -0E+1, 0.5e-0]",
      "\"-0\"",
      "[0.1, 1e-7, -2.5E+3, 123456789.123456789, 0.30000000000000004, 1.7976931348623157e308]",
      "[5e-324, 4.9406564584124654e-324, 2.2250738585072011e-308, 1e-400]",
      "1e400",
      "[-1e309]",
      "[1.]",
      "[01]",
      "[-]",
      "[.5]",
      "[1e]",
      // strings: escapes, surrogates, bytes that are not UTF-8, control characters
      "\"\\u00e9\\/\\b\\f\\n\\r\\t\\\"\\\\\"",
      "\"\\ud83d\\ude00 \\uDBFF\\uDFFF\"",
      "\"a\\u0000b\"",
      "\"\\ud800\"",
      "\"\\udc00\"",
      "\"\\ud800\\u0041\"",
      "\"\xC3\xA9\xF0\x9F\x98\x80\"",
      "\"\xC0\x80\"",
      "\"\xED\xA0\x80\"",
      "\"\xF4\x90\x80\x80\"",
      "\"a\tb\"",
      "\"\x7f\"",
      "\"\\x\"",
      // structure: repeated keys, padding, what follows the value
      "{\"a\":1,\"a\":[2],\"\":{}}",
      " \t\r\n[ ] ",
      "\xEF\xBB\xBF[1]",
      "[1]\0trailing"s,
      "[1\0]"s,
      "[1]\f",
      "[1,]",
      "{\"a\" 1}",
      "[true false]",
      "tru",
      "nul",
      "null",
      "true",
      "false",
      "{}",
      // depth under a limit of 3: an empty container may sit one level deeper than a value or key
      "[[[[]]]]",
      "[[[{}]]]",
      "[[[{\"a\":1}]]]",
      "[[[[1]]]]",
      "{\"a\":{\"b\":{\"c\":1}}}",
      "{\"a\":{\"b\":{\"c\":{\"d\":1}}}}",
      "[[[[[1}",
  };
  const engine::json::Limits limits{1 << 20, 3};
  for (const std::string& text : cases) {
    Result<nlohmann::json> got = Parse(text, limits);
    Result<nlohmann::json> want = avs::test::ReferenceJsonParse(text, limits);
    ASSERT_EQ(got.ok(), want.ok()) << text << ": " << got.error() << " / " << want.error();
    if (want.ok())
      EXPECT_TRUE(avs::test::SameJson(*got, *want)) << text << ": " << got->dump() << " / " << want->dump();
    else
      EXPECT_EQ(got.error(), want.error()) << text;
  }
  // Nesting deeper than simdjson's own limit still reads under a generous limit of ours.
  const std::string deep = Nested(2000);
  Result<nlohmann::json> got = Parse(deep, Limits{1 << 20, 4000});
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_TRUE(avs::test::SameJson(*got, *avs::test::ReferenceJsonParse(deep, Limits{1 << 20, 4000})));
}

// Release frees any value, however deep, and leaves null.
TEST(JsonParse, ReleaseFreesDeepAndWideValues) {
  for (const std::string& text : {Nested(100000), std::string(R"({"a":[1,{"b":[[],{}]},"c"],"d":{"e":null}})")}) {
    Result<nlohmann::json> value = Parse(text, Limits{1 << 20, 200000});
    ASSERT_TRUE(value.ok()) << value.error();
    Release(*value);
    EXPECT_TRUE(value->is_null());
  }
}

}  // namespace
}  // namespace engine::json
