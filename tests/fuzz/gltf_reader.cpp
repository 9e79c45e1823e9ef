// Fuzz target: the GLB reader and the engine-frame import of everything it accepts.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/gltf/GlbReader.h"
#include "engine/gltf/GlbWriter.h"
#include "engine/gltf/GltfImport.h"

// Reads the input as a GLB and, if it is accepted, imports its meshes, skins, images and nodes,
// then writes the document out again. Results are discarded, so this target reports only crashes,
// hangs or sanitizer errors, never wrong values.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto doc = engine::GlbReader::Read(std::span<const uint8_t>(data, size));
  if (!doc) return 0;
  for (size_t i = 0; i < doc->meshes.size(); ++i) (void)engine::GltfImport::ReadMesh(*doc, int(i));
  for (size_t i = 0; i < doc->skins.size(); ++i) (void)engine::GltfImport::InverseBindMatrices(*doc, int(i));
  for (size_t i = 0; i < doc->images.size(); ++i) engine::GltfImport::ImageBytes(*doc, int(i));
  for (const auto& node : doc->nodes) engine::GltfImport::NodePose(node);
  engine::GlbWriter::Write(*doc);
  return 0;
}
