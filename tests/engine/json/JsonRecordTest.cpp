/*
 * Tests reading and writing of records described by TypeInfo, using a nested pair of types that
 * covers text, flags, integers, enums, vectors, records and lists. FromText turns JSON into an
 * Outer through the field tables registered in StaticType, and ToText goes back. The first test
 * covers what is accepted and defaulted; the other two check that refusals name the path of the
 * offending field.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/TypeInfo.h"
#include "engine/json/JsonRecord.h"

using namespace engine;

namespace {

struct Inner {
  ENGINE_RECORD(Inner)
  float scale = 1;
};

// JSON carries the number of the enumerator, so 1 reads as B.
enum class Mode { A, B };

struct Outer {
  ENGINE_RECORD(Outer)
  std::string name = "none";
  bool flag = false;
  int count = 3;
  Mode mode = Mode::A;
  // The non-zero y shows whether a component missing from the JSON keeps its default.
  glm::vec3 offset{0, 1, 0};
  Inner inner;
  std::vector<Inner> list;
};

// Built once, on the first call. The strings given to Field are the JSON keys and also the parts
// of the path in error messages.
const TypeInfo& Inner::StaticType() {
  static const TypeInfo t = TypeBuilder<Inner>("Inner").Field("scale", &Inner::scale).Build();
  return t;
}
const TypeInfo& Outer::StaticType() {
  static const TypeInfo t = TypeBuilder<Outer>("Outer")
                                .Field("name", &Outer::name)
                                .Field("flag", &Outer::flag)
                                .Field("count", &Outer::count)
                                .Field("mode", &Outer::mode)
                                .Field("offset", &Outer::offset)
                                .Field("inner", &Outer::inner)
                                .Field("list", &Outer::list)
                                .Build();
  return t;
}

}  // namespace

TEST(JsonRecord, MissingKeysKeepDefaultsUnknownKeysAreIgnored) {
  auto read =
      json::FromText<Outer>(R"({"flag":true,"mode":1,"unknown":[1,2],"list":[{},{"scale":2}],"offset":{"x":5}})");
  ASSERT_TRUE(read) << read.error();
  const Outer& o = *read;
  EXPECT_EQ(o.name, "none");
  EXPECT_TRUE(o.flag);
  EXPECT_EQ(o.count, 3);
  EXPECT_EQ(o.mode, Mode::B);
  // Only x was given; y and z come from the default {0, 1, 0}.
  EXPECT_EQ(o.offset, glm::vec3(5, 1, 0));
  EXPECT_EQ(o.inner.scale, 1);  // missing nested record: default-built
  ASSERT_EQ(o.list.size(), 2u);
  EXPECT_EQ(o.list[0].scale, 1);
  EXPECT_EQ(o.list[1].scale, 2);

  auto back = json::FromText<Outer>(json::ToText(o));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->list[1].scale, 2);
  EXPECT_EQ(back->offset, o.offset);
}

TEST(JsonRecord, BadInputIsAnErrorAndLeavesTheRecordAlone) {
  // The fragment must appear in the error. For nested data it is the full path, with list
  // positions counted from zero.
  struct Case {
    const char* text;
    const char* fragment;
  } cases[] = {
      {"not json", "not JSON"},
      {"[1,2]", "not an object"},
      {"\"text\"", "not an object"},
      {R"({"count":"three"})", "count"},
      {R"({"inner":{"scale":"big"}})", "inner.scale"},
      {R"({"list":[{"scale":true}]})", "list[0].scale"},
  };
  for (const auto& c : cases) {
    auto read = json::FromText<Outer>(c.text);
    EXPECT_FALSE(read) << c.text;
    EXPECT_NE(read.error().find(c.fragment), std::string::npos) << read.error();
  }
  // The brackets balance, so the text is well formed and only its nesting can cause the refusal.
  std::string deep(200, '[');
  EXPECT_FALSE(json::Parse(deep + std::string(200, ']')));
}

TEST(JsonRecord, NumbersMustBeFiniteInTheirTypeAndIntegersInRange) {
  // The largest float is about 3.4028e38, so 3.5e38 must fail. 1099511627776 is 2^40, whose low 32
  // bits are zero: a plain narrowing cast would quietly give count 0 or Mode::A.
  struct Case {
    const char* text;
    const char* fragment;
  } cases[] = {
      {R"({"inner":{"scale":1e39}})", "inner.scale"},  // finite as a double, infinite as a float
      {R"({"inner":{"scale":-1.7e308}})", "inner.scale"},
      {R"({"offset":{"x":1,"y":4e38}})", "offset"},
      {R"({"list":[{"scale":1},{"scale":3.5e38}]})", "list[1].scale"},
      {R"({"count":1099511627776})", "count\": expected an integer from -2147483648 to 2147483647"},
      {R"({"count":-2147483649})", "count"},
      {R"({"count":18446744073709551615})", "count"},
      {R"({"count":1.5})", "count"},
      {R"({"count":1e20})", "count"},
      {R"({"mode":1099511627776})", "mode"},
  };
  for (const auto& c : cases) {
    auto read = json::FromText<Outer>(c.text);
    EXPECT_FALSE(read) << c.text;
    EXPECT_NE(read.error().find(c.fragment), std::string::npos) << c.text << " -> " << read.error();
  }
  // Values at or just inside the limits still read: the smallest 32-bit integer, and 3.4e38 just
  // under the largest float.
  auto read = json::FromText<Outer>(R"({"count":-2147483648,"inner":{"scale":3.4e38}})");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->count, -2147483648);
  EXPECT_TRUE(std::isfinite(read->inner.scale));
}
