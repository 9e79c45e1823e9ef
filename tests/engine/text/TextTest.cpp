/*
 * Pins the text helpers and the HTML colour parser to literal results, with an empty optional as
 * the answer to input they refuse. Each test makes direct calls and shares no state except the
 * process locale, which the number cases depend on.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "engine/math/Color.h"
#include "engine/text/Text.h"

using namespace engine;

TEST(Text, SplitKeepsEmptyFields) {
  EXPECT_EQ(text::Split("a,,b", ',').size(), 3u);
  EXPECT_EQ(text::Split("", ',').size(), 1u);
  EXPECT_EQ(text::Split("a;", ';').back(), "");
}

// The test programs switch to a comma-decimal locale (TestMain); without it the locale cases below
// would prove nothing.
TEST(Text, RunsUnderACommaDecimalLocale) {
  ASSERT_STREQ(std::localeconv()->decimal_point, ",") << "the de_DE.UTF-8 locale is missing: run scripts/setup";
}

// Under a comma locale, a parser that followed it would take "0,5" and stop at the dot in "0.5";
// the table demands the reverse.
TEST(Text, NumbersParseOnlyWhenFiniteWhateverTheLocale) {
  struct Case {
    const char* text;
    std::optional<float> value;
  } cases[] = {
      {"0.5", 0.5f}, {" 0.5", 0.5f}, {"0.5 ", 0.5f}, {"-2", -2.f}, {"+3", 3.f}, {"1e3", 1000.f},
      {"NaN", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}, {"Infinity", std::nullopt},
      {"1e999", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt}, {"0,5", std::nullopt},
      {"1.5x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(text::ParseFloat(c.text), c.value) << '"' << c.text << '"';
  EXPECT_EQ(text::ParseInt("42"), 42);
  // 99999999999 does not fit in 32 bits, so the result is empty, not a wrapped or clamped number.
  EXPECT_EQ(text::ParseInt("99999999999"), std::nullopt);
  EXPECT_EQ(text::ParseInt("4.2"), std::nullopt);
  EXPECT_EQ(text::FormatFloat(0.5), "0.5");
  EXPECT_EQ(text::FormatFloat(60.0), "60");
}

TEST(Text, FormatEnumsAndCase) {
  EXPECT_EQ(text::Format("{0};{1};{0}", {"a", "b"}), "a;b;a");
  EXPECT_EQ(text::Format("slots:{0},exists:{1}", {"1", "0"}), "slots:1,exists:0");
  EXPECT_EQ(text::FindIgnoreCase("game_double", {"Stand", "Game_Single", "Game_Double"}), 2);
  EXPECT_EQ(text::FindIgnoreCase("walk", {"Stand"}), std::nullopt);
}

TEST(Color, HtmlCodes) {
  EXPECT_EQ(Color::ParseHtml("#ff0000"), (Color{1, 0, 0, 1}));
  // The short form repeats each digit: f becomes ff, or 255, which is 1 as a channel.
  EXPECT_EQ(Color::ParseHtml("#f00"), (Color{1, 0, 0, 1}));
  EXPECT_EQ(Color::ParseHtml("#00000000"), (Color{0, 0, 0, 0}));
  EXPECT_EQ(Color::ParseHtml("ff0000"), std::nullopt);
  EXPECT_EQ(Color::ParseHtml("#ggg"), std::nullopt);
  EXPECT_EQ(Color::ParseHtml("#12345"), std::nullopt);
}
