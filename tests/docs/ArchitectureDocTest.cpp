#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Every path the architecture map names (a `folder/...` in backticks) exists, so the map cannot
// drift from the tree unnoticed.
TEST(ArchitectureDoc, EveryNamedPathExists) {
  const char* source = std::getenv("AVS_SOURCE_DIR");
  ASSERT_TRUE(source);
  std::ifstream in(fs::path(source) / "docs" / "architecture.md");
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  const std::string doc = text.str();
  const std::regex path("`([A-Za-z0-9_.-]+/[A-Za-z0-9_./-]*)`");
  int named = 0;
  for (auto it = std::sregex_iterator(doc.begin(), doc.end(), path); it != std::sregex_iterator(); ++it, ++named)
    EXPECT_TRUE(fs::exists(fs::path(source) / (*it)[1].str())) << (*it)[1].str();
  EXPECT_GT(named, 40);
}

}  // namespace
