#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/VrmPlimoData.h"
#include "engine/core/Result.h"

namespace avs {

// The pvm container: a saved-VRM record and its VRM file in one file. Integers are 32-bit
// little-endian:
//   [0, 4)   "PVM\0"            [4, 8)   format version 1
//   [8, 12)  J, the record's length  [12, 16) P, the payload's length
//   [16, 16 + J) the record as JSON (UTF-8)   [16 + J, 16 + J + P) the payload
// The payload is the VRM file as is when the record's coder is Raw, its encryption (the bundle
// cipher, under the pvm password setting) when Encrypted. The record travels in clear.
class PvmContainer {
 public:
  static constexpr size_t HeaderSize = 16;
  static constexpr int32_t Version = 1;

  struct Unpacked {
    std::vector<uint8_t> vrm;  // the plain VRM file
    VrmPlimoData record;
  };

  // The container of `vrm` under `record` (written as it stands; callers clear vrm.path). `pwKey`
  // is the configured password text of encrypted payloads; it is never logged.
  static engine::Result<std::vector<uint8_t>> Pack(std::span<const uint8_t> vrm, const VrmPlimoData& record,
                                                   std::string_view pwKey);
  // The VRM file and the record of a container. The magic and the version are not checked, so an
  // older writer's files still read. Both lengths are checked against the data before anything is
  // allocated; a record that is not JSON of the record's form, or a payload that does not decrypt,
  // fails.
  static engine::Result<Unpacked> Unpack(std::span<const uint8_t> container, std::string_view pwKey);
};

}  // namespace avs
