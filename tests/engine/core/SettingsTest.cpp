/*
 * Checks that Settings::Load reads JSON over the defaults or refuses it, and that the settings
 * document names the same keys as the reflected fields. The load test looks at both the returned
 * result and the object passed in. The document test needs AVS_SOURCE_DIR set to the source tree,
 * and compares sets, so order and repeats do not matter.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "engine/core/Settings.h"
#include "tests/support/TempFolder.h"

namespace engine {
namespace {

// Keys of any type are read over the defaults; unknown keys are ignored; a value of the wrong type
// or out of its type's range refuses the whole file and names the key.
TEST(Settings, LoadReadsDeclaredKeysAndRefusesBadValues) {
  avs::testing::TempFolder folder("settings");
  Settings s;
  // 5000000000 does not fit in 32 bits, so it checks that the byte limit is read at full width.
  const auto file = folder.Write("a.json", R"({"cacheFolder": "/c", "totalTimeoutSeconds": 2.5,
      "maxDownloadBytes": 5000000000, "maxParallelDownloads": 3, "unknown": [1]})");
  auto loaded = Settings::Load(file.string(), s);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(s.cacheFolder, "/c");
  EXPECT_EQ(s.totalTimeoutSeconds, 2.5);
  EXPECT_EQ(s.maxDownloadBytes, 5000000000);
  EXPECT_EQ(s.maxParallelDownloads, 3);
  EXPECT_EQ(s.connectTimeoutSeconds, Settings{}.connectTimeoutSeconds);

  const struct {
    const char* text;
    const char* fragment;
  } bad[] = {
      {R"({"maxParallelDownloads": "8"})", "maxParallelDownloads"},
      {R"({"maxParallelDownloads": 1.5})", "maxParallelDownloads"},
      {R"({"maxJsonDepth": 3000000000})", "maxJsonDepth"},
      {R"({"vmcOutRate": "fast"})", "vmcOutRate"},
      {R"({"bundlePassword": 1})", "bundlePassword"},
      {"[1]", "not a JSON object"},
      {"{", "not a JSON object"},
  };
  for (const auto& c : bad) {
    Settings t;
    // None of the bad texts sets cacheFolder, so finding "kept" afterwards shows that a refused
    // load does not reset the object to its defaults.
    t.cacheFolder = "kept";
    auto refused = Settings::Load(folder.Write("b.json", c.text).string(), t);
    EXPECT_FALSE(refused) << c.text;
    EXPECT_NE(refused.error().find(c.fragment), std::string::npos) << c.text << ": " << refused.error();
    EXPECT_EQ(t.cacheFolder, "kept");
  }
  EXPECT_FALSE(Settings::Load((folder / "missing.json").string(), s));
}

// docs/settings.md documents exactly the keys the reflection declares.
TEST(Settings, TheSettingsDocumentListsExactlyTheDeclaredKeys) {
  std::set<std::string> declared;
  Settings::StaticType().ForEachField([&](const FieldInfo& f) { declared.insert(f.name); });
  const char* source = std::getenv("AVS_SOURCE_DIR");
  ASSERT_TRUE(source);
  std::ifstream in(std::string(source) + "/docs/settings.md");
  ASSERT_TRUE(in);
  std::set<std::string> documented;
  // Matches letters only: a key with a digit or underscore would count as undocumented.
  const std::regex key("`([A-Za-z]+)`");
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("| `")) continue;
    // The search starts at 1 to skip the leading bar: "| `abc` | `x` |" gives "| `abc` ", so code
    // words in later columns are not taken for keys.
    const std::string first = line.substr(0, line.find('|', 1));  // the table's first column
    for (auto it = std::sregex_iterator(first.begin(), first.end(), key); it != std::sregex_iterator(); ++it)
      documented.insert((*it)[1].str());
  }
  EXPECT_EQ(documented, declared);
}

}  // namespace
}  // namespace engine
