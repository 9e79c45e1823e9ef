/*
 * Collects named byte blocks in a sorted map and serialises them as header, table and aligned
 * data. Write first computes the whole layout, because the header and the table come before the
 * data whose positions they record, and then emits the bytes in the same map order.
 */
#include "engine/bundles/BundleWriter.h"

#include "engine/bundles/BundleFormat.h"
#include "engine/text/Text.h"

namespace engine {
namespace {

void Put(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Rounds up to the next multiple of the alignment; with 8, 61 becomes 64 and 64 stays 64.
uint64_t Align(uint64_t v) { return (v + BundleFormat::Alignment - 1) / BundleFormat::Alignment * BundleFormat::Alignment; }

}  // namespace

Result<void> BundleWriter::Add(std::string_view name, std::span<const uint8_t> bytes) {
  if (!BundleFormat::IsValidEntryName(name)) return Fail("bundle: invalid entry name \"" + std::string(name) + "\"");
  std::string key = text::ToLower(name);
  if (entries_.count(key)) return Fail("bundle: duplicate entry \"" + key + "\"");
  entries_.emplace(std::move(key), std::vector<uint8_t>(bytes.begin(), bytes.end()));
  return {};
}

Result<void> BundleWriter::Add(std::string_view name, std::string_view text) {
  return Add(name, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::vector<uint8_t> BundleWriter::Write() const {
  uint64_t tableEnd = BundleFormat::HeaderSize;
  for (const auto& [name, bytes] : entries_) tableEnd += 2 + name.size() + 16;
  uint64_t total = Align(tableEnd);
  std::vector<uint64_t> offsets;
  // With the table ending at 61, a 5-byte entry gets offset 64 and the next one 72.
  for (const auto& [name, bytes] : entries_) {
    offsets.push_back(total);
    total = Align(total + bytes.size());
  }

  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(total));
  out.insert(out.end(), BundleFormat::Signature.begin(), BundleFormat::Signature.end());
  Put(out, BundleFormat::Version, 4);
  Put(out, entries_.size(), 4);
  Put(out, total, 8);
  size_t i = 0;
  for (const auto& [name, bytes] : entries_) {
    Put(out, name.size(), 2);
    out.insert(out.end(), name.begin(), name.end());
    Put(out, offsets[i++], 8);
    Put(out, bytes.size(), 8);
  }
  for (const auto& [name, bytes] : entries_) {
    // Repeats the rounding of the layout pass, so each block lands on the offset already written
    // in the table.
    out.resize(static_cast<size_t>(Align(out.size())), 0);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  // Pads after the last block, since BundleReader refuses a file whose length differs from the
  // recorded total.
  out.resize(static_cast<size_t>(total), 0);
  return out;
}

}  // namespace engine
