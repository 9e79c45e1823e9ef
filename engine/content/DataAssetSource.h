#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/content/DataAsset.h"
#include "engine/json/JsonRecord.h"

namespace engine {

// A data asset read as far as its text alone allows: parsed, and a typed one's record read, all but
// the fields that name other assets (shaders, data assets, templates), which only the engine thread
// can resolve. Made on any thread by DataAssetReader::Parse, then finished once, on the engine
// thread, by DataAssetReader::Build, with the result and error text of DataAssetReader::Read.
struct DataAssetSource {
  // The asset, its record read; null when the entry cannot be read at all (then `error`).
  std::shared_ptr<DataAsset> asset;
  // The record's fields left to Build, in reading order.
  std::vector<json::DeferredAsset> references;
  // Why the read failed: with `asset` set, at a field after `references`, which Build resolves
  // first (a reference before it that fails is the error a whole read gives).
  std::string error;
};

}  // namespace engine
