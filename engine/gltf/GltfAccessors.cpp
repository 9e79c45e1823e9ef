#include "engine/gltf/GltfAccessors.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// The bytes of element i, component c, or null for an accessor without buffer view.
struct View {
  const uint8_t* base = nullptr;
  uint64_t stride = 0;
  int componentSize = 0;
};

Result<View> Open(const GltfDocument& d, int index, int components) {
  auto fail = [&](const std::string& message) {
    return Fail("GLB: accessors[" + std::to_string(index) + "] " + message);
  };
  if (index < 0 || size_t(index) >= d.accessors.size()) return fail("does not exist");
  const auto& a = d.accessors[size_t(index)];
  int count = GltfDocument::ComponentCount(a.type);
  if (count != components)
    return fail("has type " + a.type + ", expected " + std::to_string(components) + " components");
  View view;
  view.componentSize = GltfDocument::ComponentSize(a.componentType);
  if (view.componentSize == 0) return fail("has an invalid component type");
  if (a.bufferView < 0) return view;
  // The reader checked the ranges; check again so that documents built in memory are safe too.
  if (size_t(a.bufferView) >= d.bufferViews.size()) return fail("buffer view out of range");
  const auto& bv = d.bufferViews[size_t(a.bufferView)];
  if (bv.buffer < 0 || size_t(bv.buffer) >= d.buffers.size()) return fail("buffer out of range");
  const auto& data = d.buffers[size_t(bv.buffer)].data;
  uint64_t element = uint64_t(components) * uint64_t(view.componentSize);
  view.stride = bv.byteStride ? bv.byteStride : element;
  uint64_t need = a.count == 0 ? 0 : a.byteOffset + view.stride * (a.count - 1) + element;
  if (bv.byteOffset > data.size() || bv.byteLength > data.size() - bv.byteOffset || view.stride < element ||
      need > bv.byteLength || (a.count > 0 && (a.count - 1) > bv.byteLength / std::max<uint64_t>(view.stride, 1)))
    return fail("range exceeds its buffer view");
  view.base = data.data() + bv.byteOffset + a.byteOffset;
  return view;
}

double Component(const uint8_t* p, int type, bool normalized) {
  switch (type) {
    case GltfDocument::kByte: {
      int8_t v;
      std::memcpy(&v, p, 1);
      return normalized ? std::max(double(v) / 127.0, -1.0) : v;
    }
    case GltfDocument::kUnsignedByte: return normalized ? p[0] / 255.0 : p[0];
    case GltfDocument::kShort: {
      int16_t v;
      std::memcpy(&v, p, 2);
      return normalized ? std::max(double(v) / 32767.0, -1.0) : v;
    }
    case GltfDocument::kUnsignedShort: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return normalized ? v / 65535.0 : v;
    }
    case GltfDocument::kUnsignedInt: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      return normalized ? v / 4294967295.0 : v;
    }
    default: {
      float v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

}  // namespace

Result<std::vector<float>> GltfAccessors::ReadFloats(const GltfDocument& d, int accessor, int components) {
  auto opened = Open(d, accessor, components);
  if (!opened) return Fail(opened.error());
  const View& view = *opened;
  const auto& a = d.accessors[size_t(accessor)];
  std::vector<float> out(size_t(a.count) * size_t(components), 0.0f);
  if (!view.base) return out;
  for (uint64_t i = 0; i < a.count; ++i) {
    const uint8_t* element = view.base + i * view.stride;
    for (int c = 0; c < components; ++c)
      out[size_t(i) * size_t(components) + size_t(c)] =
          float(Component(element + c * view.componentSize, a.componentType, a.normalized));
  }
  return out;
}

Result<std::vector<uint32_t>> GltfAccessors::ReadUints(const GltfDocument& d, int accessor, int components) {
  auto opened = Open(d, accessor, components);
  if (!opened) return Fail(opened.error());
  const View& view = *opened;
  const auto& a = d.accessors[size_t(accessor)];
  if (a.componentType != GltfDocument::kUnsignedByte && a.componentType != GltfDocument::kUnsignedShort &&
      a.componentType != GltfDocument::kUnsignedInt)
    return Fail("GLB: accessors[" + std::to_string(accessor) + "] must hold unsigned integers");
  std::vector<uint32_t> out(size_t(a.count) * size_t(components), 0u);
  if (!view.base) return out;
  for (uint64_t i = 0; i < a.count; ++i) {
    const uint8_t* element = view.base + i * view.stride;
    for (int c = 0; c < components; ++c)
      out[size_t(i) * size_t(components) + size_t(c)] =
          uint32_t(Component(element + c * view.componentSize, a.componentType, false));
  }
  return out;
}

}  // namespace engine
