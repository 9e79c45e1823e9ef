#include <clocale>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // Every test runs under a locale with "," as decimal separator (scripts/setup generates it): text
  // handling must not depend on the process locale. Text.RunsUnderACommaDecimalLocale fails without it.
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
