/*
 * Checks the name filters for bundles and assets, and the helpers that read a URL's scheme and
 * join a name to a base URL. All of them are called as plain functions on literal input, so the
 * tests share no state and can run in any order.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/net/Url.h"
#include "engine/net/UrlSafety.h"

namespace engine {
namespace {

TEST(UrlSafety, BundleNames) {
  struct Case {
    std::string name;
    bool safe;
  };
  // The name with an embedded NUL is built with its length, 3 + 1 + 3 = 7; a plain literal would
  // end at "com" and test a valid name instead. The last two rows pin the length limit as
  // inclusive.
  const Case cases[] = {
      {"hair_f_0002", true},
      {"accessory_pet_c_0002", true},
      {"Android", true},
      {"vrm/catalogue-1.json", true},
      {"a.b.c", true},
      {"", false},
      {"..", false},
      {".", false},
      {"../common", false},
      {"a/../../b", false},
      {"a/./b", false},
      {"%2e%2e/common", false},
      {"/etc/passwd", false},
      {"a//b", false},
      {"a/", false},
      {"//evil.example/x", false},
      {"a\\b", false},
      {"c:common", false},
      {"http://evil", false},
      {"common?x=1", false},
      {"common#frag", false},
      {"com mon", false},
      {"common\n", false},
      {std::string("com\0mon", 7), false},
      {"comm\x7fon", false},
      {"h\xc3\xa4ir", false},
      {std::string(kMaxBundleNameLength, 'a'), true},
      {std::string(kMaxBundleNameLength + 1, 'a'), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeBundleName(c.name), c.safe) << '"' << c.name << '"';
}

// Asset names may hold a space, which bundle names may not; control characters and the empty name
// are refused in both.
TEST(UrlSafety, AssetNames) {
  EXPECT_TRUE(IsSafeAssetName("Head_f_0001_01.prefab"));
  EXPECT_TRUE(IsSafeAssetName("Avatar Common.prefab"));
  EXPECT_FALSE(IsSafeAssetName(""));
  EXPECT_FALSE(IsSafeAssetName("a\tb"));
  EXPECT_FALSE(IsSafeAssetName(std::string("a\0b", 3)));
}

TEST(Url, SchemeAndJoin) {
  EXPECT_EQ(url::Scheme("HTTPS://host/x"), "https");
  EXPECT_EQ(url::Scheme("file:///tmp/a"), "file");
  EXPECT_EQ(url::Scheme("odr://pack"), "odr");
  EXPECT_EQ(url::Scheme("svn+ssh://h"), "svn+ssh");
  EXPECT_EQ(url::Scheme("/just/a/path"), "");
  // A colon after a slash belongs to the path, so it ends no scheme.
  EXPECT_EQ(url::Scheme("host/x:1"), "");
  EXPECT_EQ(url::Scheme("1http://x"), "");
  EXPECT_EQ(url::Scheme(""), "");
  EXPECT_TRUE(url::IsFetchableScheme("http"));
  EXPECT_TRUE(url::IsFetchableScheme("file"));
  EXPECT_FALSE(url::IsFetchableScheme("ftp"));
  EXPECT_FALSE(url::IsFetchableScheme("res"));

  // Join adds a slash only when the base lacks one.
  EXPECT_EQ(url::Join("http://h/Android", "common"), "http://h/Android/common");
  EXPECT_EQ(url::Join("http://h/Android/", "common"), "http://h/Android/common");
  EXPECT_EQ(url::Join("file:///data/cat", "hair_f_0002"), "file:///data/cat/hair_f_0002");
}

}  // namespace
}  // namespace engine
