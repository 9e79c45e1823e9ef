#pragma once
#include "tools/avatar-sample-catalogue/CatalogueContent.h"

namespace avs {

// A protected bundle ("vrm_a_0001", stored encrypted in the catalogue): an avatar model without the
// parts-avatar component, as the VRM catalogue serves them.
class ProtectedContent {
 public:
  static void Add(CatalogueContent& content);
};

}  // namespace avs
