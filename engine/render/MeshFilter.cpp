/*
 * Describes MeshFilter for reflection, adding sharedMesh to what Component declares.
 */
#include "engine/render/MeshFilter.h"

namespace engine {

const TypeInfo& MeshFilter::StaticType() {
  static const TypeInfo t =
      TypeBuilder<MeshFilter>("MeshFilter").Base<Component>().Field("sharedMesh", &MeshFilter::sharedMesh).Build();
  return t;
}

}  // namespace engine
