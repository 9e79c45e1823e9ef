/*
 * Parses the table of an in-memory bundle and returns its entries, or the error of the first check
 * that fails. The header is checked first, then a cursor walks the variable-length records, and
 * last the collected ranges are compared with the file and with each other. Each stage relies on
 * the bounds the earlier ones have proven.
 */
#include "engine/bundles/BundleReader.h"

#include <algorithm>
#include <unordered_set>

#include "engine/bundles/BundleFormat.h"
#include "engine/core/Result.h"
#include "engine/text/Text.h"

namespace engine {
namespace {

// Assembles a little-endian number of up to 8 bytes: 2C 01 gives 44 + 1 * 256 = 300. It checks no
// bounds, so callers compare with the size first.
uint64_t Get(const uint8_t* at, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t(at[i]) << (8 * i);
  return v;
}

Failure Refuse(const std::string& text) { return Fail("bundle: " + text); }

}  // namespace

Result<std::vector<BundleEntry>> BundleReader::ReadTable(std::span<const uint8_t> bytes) {
  std::vector<BundleEntry> found;
  const uint64_t size = bytes.size();
  if (size < BundleFormat::Signature.size() || !BundleFormat::HasSignature(bytes))
    return Refuse("wrong signature (not a bundle file)");
  if (size < BundleFormat::HeaderSize)
    return Refuse("truncated: " + std::to_string(size) + " bytes, the header needs " +
                  std::to_string(BundleFormat::HeaderSize));
  const uint8_t* data = bytes.data();
  uint64_t version = Get(data + 8, 4);
  if (version != BundleFormat::Version) return Refuse("unsupported format version " + std::to_string(version));
  uint64_t count = Get(data + 12, 4);
  uint64_t recorded = Get(data + 16, 8);
  if (recorded > size) return Refuse("truncated: " + std::to_string(size) + " bytes of " + std::to_string(recorded));
  if (recorded < size)
    return Refuse("size mismatch: " + std::to_string(size) + " bytes, the header says " + std::to_string(recorded));
  // The count can claim up to 4294967295 entries, so it is held against the bytes present before
  // reserve allocates for it.
  if (count > (size - BundleFormat::HeaderSize) / BundleFormat::MinRecordSize)
    return Refuse("entry count " + std::to_string(count) + " does not fit the file");

  found.reserve(static_cast<size_t>(count));
  std::unordered_set<std::string> names;
  uint64_t at = BundleFormat::HeaderSize;
  for (uint64_t i = 0; i < count; ++i) {
    if (size - at < 2) return Refuse("table truncated at entry " + std::to_string(i));
    uint64_t nameLength = Get(data + at, 2);
    at += 2;
    // The cursor never passes size, so this subtraction cannot wrap; 16 covers the two fields
    // after the name.
    if (size - at < nameLength + 16) return Refuse("table truncated at entry " + std::to_string(i));
    BundleEntry entry;
    entry.name.assign(reinterpret_cast<const char*>(data + at), static_cast<size_t>(nameLength));
    at += nameLength;
    entry.offset = Get(data + at, 8);
    entry.size = Get(data + at + 8, 8);
    at += 16;
    if (!BundleFormat::IsValidEntryName(entry.name))
      return Refuse("entry " + std::to_string(i) + " has an invalid name");
    if (!names.insert(text::ToLower(entry.name)).second) return Refuse("duplicate entry \"" + entry.name + "\"");
    found.push_back(std::move(entry));
  }
  const uint64_t tableEnd = at;
  for (const BundleEntry& e : found) {
    // Subtracting avoids a sum that could wrap: with size 100, offset 96 and entry size 2^64 - 8
    // the sum would be 88 and pass, while 100 - 96 = 4 refuses it.
    if (e.offset < tableEnd || e.offset > size || e.size > size - e.offset)
      return Refuse("entry \"" + e.name + "\" lies outside the data (offset " + std::to_string(e.offset) + ", size " +
                    std::to_string(e.size) + ", file " + std::to_string(size) + ")");
  }
  // Empty entries occupy no bytes and may share an offset with the next entry, as BundleWriter
  // lays them out.
  std::vector<const BundleEntry*> byOffset;
  byOffset.reserve(found.size());
  for (const BundleEntry& e : found)
    if (e.size > 0) byOffset.push_back(&e);
  std::sort(byOffset.begin(), byOffset.end(), [](const BundleEntry* a, const BundleEntry* b) {
    return a->offset < b->offset;
  });
  // Once sorted by offset, any overlap also shows between two neighbours; touching ranges are
  // allowed.
  for (size_t i = 1; i < byOffset.size(); ++i) {
    const BundleEntry& previous = *byOffset[i - 1];
    if (byOffset[i]->offset < previous.offset + previous.size)
      return Refuse("entries \"" + previous.name + "\" and \"" + byOffset[i]->name + "\" overlap");
  }
  return found;
}

}  // namespace engine
