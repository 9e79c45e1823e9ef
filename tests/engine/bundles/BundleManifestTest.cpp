// The manifest: its JSON and bundle forms, dependency order, and refused input.
#include <gtest/gtest.h>

#include "engine/bundles/AssetBundle.h"
#include "engine/bundles/BundleManifest.h"
#include "engine/bundles/BundleName.h"
#include "engine/bundles/BundleWriter.h"
#include "engine/core/Settings.h"

using namespace engine;

namespace {

// Sixty-four hex digits, the length HashOf gives below, so these entries pass the check that
// refuses "abc" as a hash.
const std::string kHash(64, 'a');

// Entries go in out of name order and top lists right before left, so a test can tell that bundles
// are sorted while dependency lists keep their given order.
BundleManifest Diamond() {
  // top -> left, right; left -> base; right -> base
  BundleManifest m;
  m.Set({"top", kHash, 10, {"right", "left"}});
  m.Set({"left", kHash, 20, {"base"}});
  m.Set({"right", kHash, 30, {"base"}});
  m.Set({"base", kHash, 40, {}});
  return m;
}

// Callers pass only text that must be refused. EXPECT_FALSE prints the whole text if it was
// accepted, and the returned message is left for the caller to search.
std::string ReadError(const std::string& text) {
  auto read = BundleManifest::FromJson(text);
  EXPECT_FALSE(read) << text;
  return read.error();
}

}  // namespace

TEST(BundleManifest, RoundTripsThroughJsonAndTheManifestBundle) {
  BundleManifest m = Diamond();
  std::string json = m.ToJson();
  // Equal manifests must give equal text, which lets the JSON stand in for a field-by-field
  // comparison after the round trip.
  EXPECT_EQ(json, Diamond().ToJson());
  EXPECT_LT(json.find("\"base\""), json.find("\"left\""));  // sorted

  auto read = BundleManifest::ReadBundleBytes(m.WriteBundle());
  ASSERT_TRUE(read) << read.error();
  const BundleManifest& back = *read;
  EXPECT_EQ(back.ToJson(), json);
  ASSERT_TRUE(back.Find("right"));
  EXPECT_EQ(back.Find("right")->size, 30u);
  // The list comes back as it was set, not sorted, because its order decides the load order.
  EXPECT_EQ(back.Find("top")->dependencies, (std::vector<std::string>{"right", "left"}));
  // Diamond sets no platform, so this value comes from a default.
  EXPECT_EQ(back.platform, "Android");
  // Lookup is by exact case.
  EXPECT_FALSE(back.Find("Right"));
  // Pins the hash to SHA-256 in lower-case hex, with the standard's well-known result for the
  // three bytes of "abc".
  EXPECT_EQ(BundleManifest::HashOf(std::vector<uint8_t>{'a', 'b', 'c'}),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(BundleManifest, DependenciesInLoadOrder) {
  BundleManifest m = Diamond();
  auto order = m.GetAllDependencies("top");
  ASSERT_TRUE(order) << order.error();
  // Each bundle follows what it needs. From top, right comes first but needs base, giving base,
  // right; left then finds base already placed and adds only itself. The bundle asked for is not
  // in its own list.
  EXPECT_EQ(*order, (std::vector<std::string>{"base", "right", "left"}));
  order = m.GetAllDependencies("base");
  ASSERT_TRUE(order);
  // A bundle without dependencies gives an empty list, which is a success, unlike the unlisted
  // name below.
  EXPECT_TRUE(order->empty());
  EXPECT_TRUE(m.Problems().empty());

  order = m.GetAllDependencies("nothere");
  EXPECT_FALSE(order);
  EXPECT_EQ(order.error(), "manifest: bundle \"nothere\" is not listed");

  // Set on a listed name replaces its entry. The fault now lies two steps below top, and the
  // message must name base, which holds the bad dependency, not the bundle asked for.
  m.Set({"base", kHash, 40, {"gone"}});
  order = m.GetAllDependencies("top");
  EXPECT_FALSE(order);
  EXPECT_EQ(order.error(), "manifest: bundle \"base\" depends on \"gone\", which is not listed");
  ASSERT_EQ(m.Problems().size(), 1u);
  EXPECT_EQ(m.Problems()[0], "bundle \"base\" depends on \"gone\", which is not listed");

  // Replacing base again removes "gone" and closes a loop: top, right, base, top. The loop can
  // also be entered through left, yet Problems lists it once.
  m.Set({"base", kHash, 40, {"top"}});
  order = m.GetAllDependencies("top");
  EXPECT_FALSE(order);
  EXPECT_NE(order.error().find("cycle"), std::string::npos) << order.error();
  ASSERT_EQ(m.Problems().size(), 1u);
  EXPECT_NE(m.Problems()[0].find("cycle"), std::string::npos);
}

TEST(BundleManifest, LongChainsWalkWithoutRecursionWithinTheSettingsBounds) {
  // b000000 <- b000001 <- ... : far deeper than a recursive walk's stack could go.
  constexpr int kLength = 200000;
  // Padding to six digits makes text order equal number order, so the entries pushed straight into
  // bundles below are already sorted. It holds for numbers up to 999999; a longer one would make
  // the padding count wrap.
  auto name = [](int i) {
    std::string n = std::to_string(i);
    return "b" + std::string(6 - n.size(), '0') + n;
  };
  BundleManifest m;
  m.bundles.reserve(kLength);
  for (int i = 0; i < kLength; ++i)
    m.bundles.push_back({name(i), kHash, 1, i ? std::vector<std::string>{name(i - 1)} : std::vector<std::string>{}});
  // Problems checks the whole chain and is not held to the dependency bound that
  // GetAllDependencies applies below.
  EXPECT_TRUE(m.Problems().empty());

  // The bounds are shared state that this test changes through Current(), so the copy is put back
  // at the end for the tests that run after it.
  const Settings saved = Settings::Current();
  auto order = m.GetAllDependencies(name(kLength - 1));
  EXPECT_FALSE(order);
  EXPECT_NE(order.error().find("needs more than 1024 bundles"), std::string::npos) << order.error();
  // Bundle 1024 stands on bundles 0 to 1023, exactly 1024 of them, so the bound itself is still
  // allowed.
  order = m.GetAllDependencies(name(1024));
  ASSERT_TRUE(order) << order.error();
  EXPECT_EQ(order->size(), 1024u);
  // The last bundle needs 199999 others, which now fits under a bound of 200000.
  Settings::Current().maxBundleDependencies = kLength;
  order = m.GetAllDependencies(name(kLength - 1));
  ASSERT_TRUE(order) << order.error();
  ASSERT_EQ(order->size(), size_t(kLength - 1));
  EXPECT_EQ(order->front(), name(0));
  EXPECT_EQ(order->back(), name(kLength - 2));
  m.bundles[0].dependencies = {name(kLength - 1)};  // closes the chain into a cycle
  order = m.GetAllDependencies(name(kLength - 1));
  EXPECT_FALSE(order);
  EXPECT_NE(order.error().find("cycle"), std::string::npos) << order.error();
  EXPECT_NE(m.Problems().at(0).find("cycle"), std::string::npos);

  // The manifest's text is refused past the bounds, naming them.
  Settings::Current().maxManifestBundles = 2;
  // Each text below is one over its bound: three bundles against 2, then two dependencies against
  // 1.
  Settings::Current().maxBundleDependencies = 1;
  const std::string h = "\"hash\":\"" + kHash + "\",\"size\":1";
  EXPECT_NE(ReadError("{\"format\":1,\"bundles\":[{\"name\":\"a\"," + h + "},{\"name\":\"b\"," + h +
                      "},{\"name\":\"c\"," + h + "}]}")
                .find("more than 2 bundles"),
            std::string::npos);
  EXPECT_NE(ReadError("{\"format\":1,\"bundles\":[{\"name\":\"a\"," + h + ",\"dependencies\":[\"b\",\"c\"]}]}")
                .find("more than 1 dependencies"),
            std::string::npos);
  Settings::Current() = saved;
}

TEST(BundleManifest, RefusesMalformedManifests) {
  // Wraps entries in a correct outer object, so the fault that is found must lie in the entries.
  auto with = [](const std::string& bundle) {
    return "{\"format\":1,\"bundles\":[" + bundle + "]}";
  };
  const std::string h = "\"hash\":\"" + kHash + "\"";
  // Each text is paired with a fragment its message must hold. The last one nests ten thousand
  // arrays and must end in an error about nesting, not in an exhausted stack.
  const std::pair<std::string, const char*> cases[] = {
      {"", "not valid JSON"},
      {"[1]", "not a JSON object"},
      {"{\"bundles\":[]}", "format"},
      {"{\"format\":2,\"bundles\":[]}", "format"},
      {"{\"format\":1}", "\"bundles\""},
      {with("3"), "not an object"},
      {with("{\"name\":\"../etc\"," + h + ",\"size\":1}"), "invalid \"name\""},
      {with("{\"name\":\"Hair\"," + h + ",\"size\":1}"), "invalid \"name\""},
      {with("{\"name\":\"a%2e\"," + h + ",\"size\":1}"), "invalid \"name\""},
      {with("{\"name\":\"a\",\"hash\":\"abc\",\"size\":1}"), "\"hash\""},
      {with("{\"name\":\"a\"," + h + ",\"size\":-1}"), "\"size\""},
      {with("{\"name\":\"a\"," + h + ",\"size\":1.5}"), "\"size\""},
      {with("{\"name\":\"a\"," + h + "}"), "\"size\""},
      {with("{\"name\":\"a\"," + h + ",\"size\":1,\"dependencies\":\"b\"}"), "not a list"},
      {with("{\"name\":\"a\"," + h + ",\"size\":1,\"dependencies\":[\"../b\"]}"), "invalid dependency"},
      {with("{\"name\":\"a\"," + h + ",\"size\":1,\"dependencies\":[\"a\"]}"), "itself"},
      {with("{\"name\":\"a\"," + h + ",\"size\":1,\"dependencies\":[\"b\",\"b\"]}"), "twice"},
      {with("{\"name\":\"a\"," + h + ",\"size\":1},{\"name\":\"a\"," + h + ",\"size\":2}"), "listed twice"},
      {std::string(10000, '[') + std::string(10000, ']'), "nesting"},
  };
  for (const auto& [text, fragment] : cases) {
    std::string error = ReadError(text);
    EXPECT_NE(error.find(fragment), std::string::npos) << text.substr(0, 80) << " -> " << error;
  }
}

TEST(BundleManifest, ManifestBundleWithoutTheEntry) {
  BundleWriter writer;
  (void)writer.Add("other.json", "{}");
  // A readable bundle that lacks the manifest's entry must fail by naming that entry, while the
  // three bytes below fail earlier, at the bundle's signature.
  auto withoutEntry = BundleManifest::ReadBundleBytes(writer.Write());
  EXPECT_FALSE(withoutEntry);
  EXPECT_NE(withoutEntry.error().find("manifest.json"), std::string::npos) << withoutEntry.error();
  auto notABundle = BundleManifest::ReadBundleBytes({1, 2, 3});
  EXPECT_FALSE(notABundle);
  EXPECT_NE(notABundle.error().find("signature"), std::string::npos) << notABundle.error();
}

TEST(BundleName, AcceptsOnlyNamesThatKeepTheirPlace) {
  // Dots may stand inside a part and a slash between parts; the refused names below have a part
  // that is empty or consists of dots only, or a character outside the allowed set, such as a
  // capital, "%" or a space.
  for (const char* good : {"common", "hair_f_0001", "vrm_a_0001", "a-b.c", "shaders/common", "x.y.z"})
    EXPECT_TRUE(BundleName::IsValid(good)) << good;
  for (const char* bad : {"", "..", ".", "../common", "a/../b", "/common", "common/", "a//b", "Hair", "a%2e%2e",
                          "a?b", "a#b", "a:b", "a\\b", "a b", "a\tb", "\xc3\xa9"})
    EXPECT_FALSE(BundleName::IsValid(bad)) << bad;
  // The limit is inclusive: 255 characters pass and 256 do not.
  EXPECT_FALSE(BundleName::IsValid(std::string(256, 'a')));
  EXPECT_TRUE(BundleName::IsValid(std::string(255, 'a')));
}
