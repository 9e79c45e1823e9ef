#include <clocale>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // Run under a locale with "," as decimal separator when one is installed: text handling must not
  // depend on it.
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
