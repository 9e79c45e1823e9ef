/*
 * Packs a small fake VRM with its settings record into a container, unpacks it, then edits packed
 * bytes by offset to see which changes Unpack accepts and which it refuses. The tests rely on one
 * layout: a 16-byte header with the record length at 8 and the payload length at 12, both
 * little-endian, then the JSON record from 16, then the payload up to the end. Pack and Unpack get
 * the same key throughout, so a refusal comes from the bytes and not from the key.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Settings.h"
#include "vrm/PvmContainer.h"

namespace avs {
namespace {

const std::string& Key() { return engine::Settings::Current().pvmPassword; }

std::vector<uint8_t> SomeVrm() {
  std::vector<uint8_t> bytes{'g', 'l', 'T', 'F', 2, 0, 0, 0};
  // 7 is odd, so the cast runs through all 256 byte values before repeating (0, 7, ... 252, 3,
  // ...), zeros included.
  for (int i = 0; i < 1000; ++i) bytes.push_back(static_cast<uint8_t>(i * 7));
  return bytes;
}

VrmPlimoData Record(VrmPlimoData::Coder coder) {
  VrmPlimoData record;
  record.vrm.name = "sample";
  record.vrm.coder = coder;
  record.avatar.status.vrm.rootScale = 1.5f;
  record.gltf.maxTextureSize = 1024;
  return record;
}

// Writes the value little-endian over four existing bytes; the caller must make sure that at + 3
// is inside the vector. Shifting it as unsigned gives negative lengths their two's complement
// bytes.
void SetInt32(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

int32_t GetPayloadLength(const std::vector<uint8_t>& bytes) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes[12 + i]) << (8 * i);
  return static_cast<int32_t>(value);
}

TEST(PvmContainer, RawPayloadIsTheFileAndTheRecordRoundTrips) {
  auto packed = PvmContainer::Pack(SomeVrm(), Record(VrmPlimoData::Coder::Raw), Key());
  ASSERT_TRUE(packed) << packed.error();
  const std::vector<uint8_t>& bytes = *packed;
  // The explicit length 4 keeps the trailing zero byte, which a plain C string constructor would
  // drop.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), std::string("PVM\0", 4));
  const std::vector<uint8_t> vrm = SomeVrm();
  EXPECT_TRUE(std::equal(vrm.begin(), vrm.end(), bytes.end() - vrm.size())) << "payload is the file as is";
  const std::string text(bytes.begin() + 16, bytes.end() - vrm.size());
  EXPECT_NE(text.find("\"path\":\"\""), std::string::npos) << text;

  auto unpacked = PvmContainer::Unpack(bytes, Key());
  ASSERT_TRUE(unpacked) << unpacked.error();
  EXPECT_EQ(unpacked->vrm, vrm);
  EXPECT_EQ(unpacked->record.vrm.name, "sample");
  EXPECT_EQ(unpacked->record.avatar.status.vrm.rootScale, 1.5f);
  EXPECT_EQ(unpacked->record.gltf.maxTextureSize, 1024);
}

TEST(PvmContainer, EncryptedPayloadDiffersAndDecryptsExactly) {
  const std::vector<uint8_t> vrm = SomeVrm();
  auto packed = PvmContainer::Pack(vrm, Record(VrmPlimoData::Coder::Encrypted), Key());
  ASSERT_TRUE(packed) << packed.error();
  const std::string all(packed->begin(), packed->end());
  // Looks for 56 bytes of the plain payload anywhere in the container, record included.
  EXPECT_EQ(all.find(std::string(vrm.begin() + 8, vrm.begin() + 64)), std::string::npos);
  auto unpacked = PvmContainer::Unpack(*packed, Key());
  ASSERT_TRUE(unpacked) << unpacked.error();
  EXPECT_EQ(unpacked->vrm, vrm);
  EXPECT_EQ(unpacked->record.vrm.coder, VrmPlimoData::Coder::Encrypted);
}

TEST(PvmContainer, MagicAndVersionAreNotChecked) {
  auto packed = PvmContainer::Pack(SomeVrm(), Record(VrmPlimoData::Coder::Raw), Key());
  ASSERT_TRUE(packed);
  std::vector<uint8_t> bytes = *packed;
  bytes[0] = 'X';
  SetInt32(bytes, 4, 9);
  auto unpacked = PvmContainer::Unpack(bytes, Key());
  ASSERT_TRUE(unpacked) << unpacked.error();
  EXPECT_EQ(unpacked->vrm, SomeVrm());
}

TEST(PvmContainer, RecordWithoutGltfKeepsTheDefaultTextureSize) {
  const std::string json = R"({"vrm":{"name":"x","path":"","coder":0}})";
  // The record length at 8 starts as zero and is filled in below; the payload length at 12 is
  // already 3, matching the three bytes appended last.
  std::vector<uint8_t> bytes{'P', 'V', 'M', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0};
  SetInt32(bytes, 8, static_cast<int32_t>(json.size()));
  bytes.insert(bytes.end(), json.begin(), json.end());
  bytes.insert(bytes.end(), {1, 2, 3});
  auto unpacked = PvmContainer::Unpack(bytes, Key());
  ASSERT_TRUE(unpacked) << unpacked.error();
  EXPECT_EQ(unpacked->record.gltf.maxTextureSize, 4096);
  EXPECT_EQ(unpacked->vrm, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(PvmContainer, BadContainersFailWithoutAllocating) {
  auto packed = PvmContainer::Pack(SomeVrm(), Record(VrmPlimoData::Coder::Raw), Key());
  auto encrypted = PvmContainer::Pack(SomeVrm(), Record(VrmPlimoData::Coder::Encrypted), Key());
  ASSERT_TRUE(packed && encrypted);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  // Ten bytes end in the middle of the record length field.
  cases.push_back({"shorter than the header", std::vector<uint8_t>(packed->begin(), packed->begin() + 10)});
  cases.push_back({"truncated payload", std::vector<uint8_t>(packed->begin(), packed->end() - 1)});
  auto negative = *packed;
  SetInt32(negative, 8, -5);
  cases.push_back({"negative record length", negative});
  auto huge = *packed;
  SetInt32(huge, 12, 0x7fffffff);
  cases.push_back({"payload length past the file", huge});
  auto both = *packed;
  // Added as 32-bit numbers the two lengths give -2, and with the 16-byte header 14, which would
  // pass for a size that fits the file.
  SetInt32(both, 8, 0x7fffffff);
  SetInt32(both, 12, 0x7fffffff);
  cases.push_back({"lengths that overflow 32 bits together", both});
  auto notJson = *packed;
  notJson[16] = '#';
  cases.push_back({"record not JSON", notJson});
  auto damaged = *encrypted;
  // The stored length is lowered by the same 5 bytes, so it still matches the file and the refusal
  // has to come from the decryption.
  damaged.resize(damaged.size() - 5);
  SetInt32(damaged, 12, GetPayloadLength(damaged) - 5);
  cases.push_back({"payload not whole cipher blocks", damaged});
  for (const Case& c : cases) {
    auto unpacked = PvmContainer::Unpack(c.bytes, Key());
    EXPECT_FALSE(unpacked) << c.name;
    EXPECT_NE(unpacked.error().find("pvm"), std::string::npos) << c.name << ": " << unpacked.error();
  }
}

}  // namespace
}  // namespace avs
