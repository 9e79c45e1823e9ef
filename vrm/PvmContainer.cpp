/*
 * Writes and reads a file that holds a JSON record and a VRM payload behind a 16-byte header. Pack
 * turns the record to text, encrypts the payload if the record's coder asks for it, then lays out
 * header, JSON and payload. Unpack has to parse the record before it touches the payload, because
 * the coder in it says whether to decrypt.
 */
#include "vrm/PvmContainer.h"

#include <cstring>
#include <limits>
#include <string>

#include "assets/AssetCryptoUtility.h"
#include "engine/json/JsonRecord.h"

namespace avs {
namespace {

// Lowest byte first, whatever the host's byte order: 300 goes out as 44, 1, 0, 0.
void PutInt32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The caller must have checked that four bytes exist from `at` on; Unpack's header test does so.
int32_t GetInt32(std::span<const uint8_t> in, size_t at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(in[at + i]) << (8 * i);
  return static_cast<int32_t>(value);
}

}  // namespace

engine::Result<std::vector<uint8_t>> PvmContainer::Pack(std::span<const uint8_t> vrm, const VrmPlimoData& record,
                                                        std::string_view pwKey) {
  const std::string json = engine::json::ToText(record);
  std::vector<uint8_t> encrypted;
  std::span<const uint8_t> payload = vrm;
  if (record.vrm.coder == VrmPlimoData::Coder::Encrypted) {
    auto result = AssetCryptoUtility::Encrypt(vrm, pwKey);
    if (!result.ok()) return engine::Fail("pvm: " + result.error());
    encrypted = std::move(result->bytes);
    payload = encrypted;
  }
  // Unpack reads the lengths as signed, so a larger one would come back negative and be refused.
  constexpr uint64_t limit = std::numeric_limits<int32_t>::max();
  if (json.size() > limit || payload.size() > limit) return engine::Fail("pvm: content too large");
  std::vector<uint8_t> out;
  out.reserve(HeaderSize + json.size() + payload.size());
  out.insert(out.end(), {'P', 'V', 'M', 0});
  PutInt32(out, Version);
  PutInt32(out, static_cast<uint32_t>(json.size()));
  PutInt32(out, static_cast<uint32_t>(payload.size()));
  out.insert(out.end(), json.begin(), json.end());
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

engine::Result<PvmContainer::Unpacked> PvmContainer::Unpack(std::span<const uint8_t> container,
                                                            std::string_view pwKey) {
  if (container.size() < HeaderSize) return engine::Fail("pvm: shorter than its header");
  // Held in 64 bits so that the sum below cannot wrap, even for two lengths of 2147483647. Bytes
  // after the payload are ignored.
  const int64_t j = GetInt32(container, 8);
  const int64_t p = GetInt32(container, 12);
  if (j < 0 || p < 0 || static_cast<uint64_t>(HeaderSize + j + p) > container.size())
    return engine::Fail("pvm: lengths exceed the file (" + std::to_string(j) + ", " + std::to_string(p) + ")");
  Unpacked out;
  const std::string_view json(reinterpret_cast<const char*>(container.data() + HeaderSize), static_cast<size_t>(j));
  auto record = engine::json::FromText<VrmPlimoData>(json);
  if (!record) return engine::Fail("pvm record: " + record.error());
  out.record = std::move(*record);
  const auto payload = container.subspan(HeaderSize + static_cast<size_t>(j), static_cast<size_t>(p));
  if (out.record.vrm.coder == VrmPlimoData::Coder::Encrypted) {
    auto result = AssetCryptoUtility::Decrypt(payload, pwKey);
    if (!result.ok()) return engine::Fail("pvm payload: " + result.error());
    out.vrm = std::move(result->bytes);
  } else {
    out.vrm.assign(payload.begin(), payload.end());
  }
  return out;
}

}  // namespace avs
