/*
 * Carries one part through loading: the constructor fills in the request, then SetModel or
 * SetError records the outcome and marks it done. `done` alone does not mean success, so isError()
 * has to be checked as well.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "common/PartsType.h"

namespace engine {
class Asset;
}

namespace avs {

// One part to load and its outcome.
struct PartsAssetData {
  PartsType partsType = PartsType::Body;
  std::string assetBundle;           // lower case
  std::string assetName;             // lower case
  std::vector<std::string> options;  // each lower case
  int order = 0;
  std::shared_ptr<engine::Asset> model;
  std::string error;
  bool done = false;

  PartsAssetData(const std::string& header, const std::string& bundle, const std::string& asset,
                 const std::vector<std::string>& options, int order);
  bool isError() const { return !error.empty(); }
  void SetModel(std::shared_ptr<engine::Asset> m) {
    model = std::move(m);
    done = true;
  }
  // Needs a non-empty `msg`, because isError() judges by the text alone.
  void SetError(std::string msg) {
    error = std::move(msg);
    done = true;
  }
};

}  // namespace avs
