#include <gtest/gtest.h>

#include <string>

#include "engine/json/JsonParse.h"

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

}  // namespace
}  // namespace engine::json
