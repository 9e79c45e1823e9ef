// The bundle container: writing, reading by name, and every kind of damaged file.
#include <gtest/gtest.h>

#include "engine/bundles/AssetBundle.h"
#include "engine/bundles/BundleFormat.h"
#include "engine/bundles/BundleReader.h"
#include "engine/bundles/BundleWriter.h"

using namespace engine;

namespace {

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Builds the well-formed file that most tests here read or damage. The table comes out sorted by
// lowercased name, not in the order added, so index 0 is avatar.prefab, 1 is empty.bin and 2 is
// presets/colors.json. The damage cases rely on those indices.
std::vector<uint8_t> SampleBundle() {
  BundleWriter writer;
  EXPECT_TRUE(writer.Add("Avatar.prefab", "template bytes"));
  EXPECT_TRUE(writer.Add("presets/colors.json", "{\"a\":1}"));
  EXPECT_TRUE(writer.Add("empty.bin", std::span<const uint8_t>()));
  return writer.Write();
}

// Stores the low `size` bytes of `value`, lowest byte first, so version 2 in four bytes becomes 02
// 00 00 00. The range isn't checked: `at + size` must lie within `bytes`.
void Put(std::vector<uint8_t>& bytes, size_t at, uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t Get(const std::vector<uint8_t>& bytes, size_t at) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= uint64_t(bytes[at + i]) << (8 * i);
  return v;
}

// Offset of the table record of entry `index` in a bundle we wrote.
size_t RecordAt(const std::vector<uint8_t>& bytes, size_t index) {
  size_t at = BundleFormat::HeaderSize;
  // A record is a two-byte little-endian name length, the name, then 16 bytes for offset and size.
  // avatar.prefab has 13 characters, so its record takes 2 + 13 + 16 = 31 bytes and record 1
  // starts 31 bytes after the header. The walk trusts the lengths it reads, so pass an undamaged
  // table and an index below the entry count.
  for (size_t i = 0; i < index; ++i) at += 2 + (bytes[at] | bytes[at + 1] << 8) + 16;
  return at;
}

// The data offset follows the name, 15 bytes into the record for avatar.prefab. The eight-byte
// size comes right after it, hence the `+ 8` in the cases that damage a size.
size_t OffsetFieldAt(const std::vector<uint8_t>& bytes, size_t index) {
  size_t at = RecordAt(bytes, index);
  return at + 2 + (bytes[at] | bytes[at + 1] << 8);
}

// Returns an empty string when the bundle opens, and also checks that success and an empty error
// always go together.
std::string OpenError(std::vector<uint8_t> bytes) {
  auto bundle = AssetBundle::Open("sample", std::move(bytes));
  EXPECT_EQ(bundle.ok(), bundle.error().empty());
  return bundle.error();
}

}  // namespace

TEST(BundleContainer, ReadsEntriesByNameIgnoringCase) {
  auto opened = AssetBundle::Open("sample", SampleBundle());
  ASSERT_TRUE(opened) << opened.error();
  const std::shared_ptr<const AssetBundle> bundle = *opened;
  EXPECT_EQ(bundle->name(), "sample");
  EXPECT_EQ(bundle->GetAllAssetNames(), (std::vector<std::string>{"avatar.prefab", "empty.bin", "presets/colors.json"}));
  EXPECT_EQ(bundle->ReadText("avatar.prefab"), "template bytes");
  EXPECT_EQ(bundle->ReadText("AVATAR.Prefab"), "template bytes");
  EXPECT_EQ(bundle->ReadText("Presets/Colors.json"), "{\"a\":1}");
  ASSERT_TRUE(bundle->Read("empty.bin"));
  EXPECT_TRUE(bundle->Read("empty.bin")->empty());
  EXPECT_FALSE(bundle->Read("missing.prefab"));
  // A lookup needs the whole name; leaving off the extension finds nothing.
  EXPECT_FALSE(bundle->Contains("avatar"));
  for (const BundleEntry& e : bundle->entries()) EXPECT_EQ(e.offset % BundleFormat::Alignment, 0u) << e.name;
}

TEST(BundleContainer, WriterIsDeterministic) {
  BundleWriter a, b;
  ASSERT_TRUE(a.Add("b.json", "2"));
  ASSERT_TRUE(a.Add("a.json", "1"));
  ASSERT_TRUE(b.Add("A.json", "1"));
  ASSERT_TRUE(b.Add("b.json", "2"));
  EXPECT_EQ(a.Write(), b.Write());
  // Write leaves the writer's entries in place, so a second call gives the same bytes.
  EXPECT_EQ(a.Write(), a.Write());
  EXPECT_EQ(BundleWriter().Write().size(), BundleFormat::HeaderSize);
  EXPECT_TRUE(AssetBundle::Open("empty", BundleWriter().Write()));
}

TEST(BundleContainer, WriterRefusesBadAndDuplicateNames) {
  BundleWriter writer;
  ASSERT_TRUE(writer.Add("hair.prefab", "x"));
  auto duplicate = writer.Add("Hair.Prefab", "y");
  EXPECT_FALSE(duplicate);
  EXPECT_NE(duplicate.error().find("duplicate"), std::string::npos);
  for (std::string bad : {std::string(), std::string("a\nb"), std::string("a\\b"), std::string(1025, 'a')})
    EXPECT_FALSE(writer.Add(bad, "x")) << bad;
  // Refused names leave no entry behind.
  EXPECT_EQ(writer.count(), 1u);
}

TEST(BundleContainer, EveryTruncationIsAnError) {
  const auto good = SampleBundle();
  for (size_t size = 0; size < good.size(); ++size) {
    std::string error = OpenError(std::vector<uint8_t>(good.begin(), good.begin() + size));
    EXPECT_FALSE(error.empty()) << size;
    // Below eight bytes the signature itself is cut, so any error will do. From there on the
    // message must say the file is truncated.
    if (size >= 8) {
      EXPECT_NE(error.find("truncated"), std::string::npos) << size << ": " << error;
    }
  }
}

TEST(BundleContainer, DamagedTablesAreClearErrors) {
  const auto good = SampleBundle();
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* error;
  };
  // Positions come from `good`, so they stay right while `b` is being changed. With a size of ~0,
  // offset + size wraps to offset - 1, which a plain sum check would accept. The overlap case
  // moves the 7 bytes of presets/colors.json to 2 bytes into avatar.prefab's 14.
  const Case cases[] = {
      {"wrong signature", [](auto& b) { b[1] = 'X'; }, "wrong signature"},
      {"text-mode line ends", [](auto& b) { b.erase(b.begin() + 4); }, "wrong signature"},
      {"unknown version", [](auto& b) { Put(b, 8, 2, 4); }, "version 2"},
      {"trailing bytes", [](auto& b) { b.push_back(0); }, "size mismatch"},
      {"huge entry count", [](auto& b) { Put(b, 12, 0xffffffff, 4); }, "does not fit"},
      {"count beyond the table", [](auto& b) { Put(b, 12, 4, 4); }, "table truncated"},
      {"entry past the end", [&](auto& b) { Put(b, OffsetFieldAt(good, 0), b.size() - 4, 8); }, "outside the data"},
      {"entry size past the end", [&](auto& b) { Put(b, OffsetFieldAt(good, 0) + 8, 1ull << 62, 8); }, "outside"},
      {"size overflowing offset", [&](auto& b) { Put(b, OffsetFieldAt(good, 0) + 8, ~0ull, 8); }, "outside"},
      {"entry inside the table", [&](auto& b) { Put(b, OffsetFieldAt(good, 0), 24, 8); }, "outside the data"},
      {"overlapping entries",
       [&](auto& b) { Put(b, OffsetFieldAt(good, 2), Get(b, OffsetFieldAt(good, 0)) + 2, 8); },  // into avatar.prefab
       "overlap"},
      {"control character in a name", [&](auto& b) { b[RecordAt(good, 0) + 3] = '\x01'; }, "invalid name"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one kind of damage from hiding another.
    auto bytes = good;
    c.damage(bytes);
    std::string error = OpenError(bytes);
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find("sample"), std::string::npos) << "the error names the bundle: " << error;
  }
}

TEST(BundleContainer, NamesEqualIgnoringCaseAreDuplicates) {
  BundleWriter writer;
  ASSERT_TRUE(writer.Add("ab", "1"));
  ASSERT_TRUE(writer.Add("cd", "2"));
  auto bytes = writer.Write();
  // The writer refuses duplicates, so the second name is patched in the finished file, past its
  // two-byte length. "AB" is as long as "cd", which keeps the rest of the table valid.
  size_t second = RecordAt(bytes, 1) + 2;
  bytes[second] = 'A';
  bytes[second + 1] = 'B';
  EXPECT_NE(OpenError(bytes).find("duplicate entry \"AB\""), std::string::npos) << OpenError(bytes);
}

TEST(BundleContainer, SignatureCheck) {
  const auto good = SampleBundle();
  EXPECT_TRUE(BundleFormat::HasSignature(good));
  EXPECT_FALSE(BundleFormat::HasSignature(std::span(good).subspan(0, 7)));
  // Eight bytes are enough for a signature, so this one is refused for its content, while the
  // seven-byte prefix above is refused for its length.
  EXPECT_FALSE(BundleFormat::HasSignature(Bytes("PK\x03\x04....")));
}
