/*
 * Copies accessor data out of a document's buffers into tightly packed arrays of floats or
 * unsigned integers. Each read starts in Open, which checks the accessor and resolves it to a base
 * pointer and a stride; Copy then walks the elements and converts each component. The vector form
 * of ReadFloats asks Count for the size, allocates, and hands over to the span form, so the checks
 * run twice on that path. A failed check comes back as a Result error naming the accessor, before
 * any value is written.
 */
#include "engine/gltf/GltfAccessors.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// The bytes of element i, component c, or null for an accessor without buffer view.
struct View {
  // Points into the document's own buffer, at the first element, so it is good only while that
  // buffer is left unchanged. Null means that all values are zero.
  const uint8_t* base = nullptr;
  // Bytes from the start of one element to the start of the next.
  uint64_t stride = 0;
  int componentSize = 0;
};

// Looks up accessor, buffer view and buffer in turn, checking each index before it is used.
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
  // The base stays null here, which callers must test before they call Copy.
  if (a.bufferView < 0) return view;
  // The reader checked the ranges; check again so that documents built in memory are safe too.
  if (size_t(a.bufferView) >= d.bufferViews.size()) return fail("buffer view out of range");
  const auto& bv = d.bufferViews[size_t(a.bufferView)];
  if (bv.buffer < 0 || size_t(bv.buffer) >= d.buffers.size()) return fail("buffer out of range");
  const auto& data = d.buffers[size_t(bv.buffer)].data;
  uint64_t element = uint64_t(components) * uint64_t(view.componentSize);
  // A stride of 0 in the buffer view means tightly packed, so the element size takes its place.
  view.stride = bv.byteStride ? bv.byteStride : element;
  // The last element needs only its own bytes, not a full stride. Three VEC3 floats with stride 16
  // and offset 4 need 4 + 16 * 2 + 12 = 48 bytes.
  uint64_t need = a.count == 0 ? 0 : a.byteOffset + view.stride * (a.count - 1) + element;
  // The offset is compared first so that the subtraction after it cannot wrap. The last test
  // limits the count by division, because for a huge count the product in need could wrap to a
  // small number; max avoids a division by zero.
  if (bv.byteOffset > data.size() || bv.byteLength > data.size() - bv.byteOffset || view.stride < element ||
      need > bv.byteLength || (a.count > 0 && (a.count - 1) > bv.byteLength / std::max<uint64_t>(view.stride, 1)))
    return fail("range exceeds its buffer view");
  view.base = data.data() + bv.byteOffset + a.byteOffset;
  return view;
}

// Every component of the accessor, converted by `convert`, into out (count x components values).
// The component type is dispatched once per accessor, not once per value.
template <class T, class Out, class Convert>
void Copy(const View& view, uint64_t count, int components, Out* out, Convert convert) {
  for (uint64_t i = 0; i < count; ++i) {
    // Gaps between interleaved elements are skipped here, while out advances without gaps: with
    // stride 16 a VEC3 of floats reads 12 bytes and passes over 4.
    const uint8_t* element = view.base + i * view.stride;
    for (int c = 0; c < components; ++c) {
      T v;
      // memcpy works at any alignment, where a cast pointer would not. It takes the bytes in the
      // machine's own order, which matches glTF on little-endian machines.
      std::memcpy(&v, element + size_t(c) * sizeof(T), sizeof(T));
      *out++ = convert(v);
    }
  }
}

// Integer components of normalized accessors become 0..1 (or -1..1), others their value; a float
// component is itself.
void CopyFloats(const View& view, uint64_t count, int components, int type, bool normalized, float* out) {
  // Signed types have one more negative value than positive: -128 / 127 is about -1.008, so max
  // holds it at -1.
  switch (type) {
    case GltfDocument::kByte:
      return Copy<int8_t>(view, count, components, out,
                          [=](int8_t v) { return float(normalized ? std::max(double(v) / 127.0, -1.0) : v); });
    case GltfDocument::kUnsignedByte:
      return Copy<uint8_t>(view, count, components, out, [=](uint8_t v) { return float(normalized ? v / 255.0 : v); });
    case GltfDocument::kShort:
      return Copy<int16_t>(view, count, components, out,
                           [=](int16_t v) { return float(normalized ? std::max(double(v) / 32767.0, -1.0) : v); });
    case GltfDocument::kUnsignedShort:
      return Copy<uint16_t>(view, count, components, out,
                            [=](uint16_t v) { return float(normalized ? v / 65535.0 : v); });
    case GltfDocument::kUnsignedInt:
      // Divided as double, since a float cannot hold 4294967295 exactly. Values above 2^24 can
      // still be rounded by the final float: 16777217 becomes 16777216.
      return Copy<uint32_t>(view, count, components, out,
                            [=](uint32_t v) { return float(normalized ? v / 4294967295.0 : double(v)); });
    // Reached for each type not listed above, so invalid types must have been turned away by Open
    // first.
    default: return Copy<float>(view, count, components, out, [](float v) { return v; });
  }
}

}  // namespace

Result<std::vector<float>> GltfAccessors::ReadFloats(const GltfDocument& d, int accessor, int components) {
  auto count = Count(d, accessor, components);
  // Stops before the allocation when the accessor fails its checks.
  if (!count) return Fail(count.error());
  std::vector<float> out(size_t(*count) * size_t(components));
  if (auto read = ReadFloats(d, accessor, components, out); !read) return Fail(read.error());
  return out;
}

Result<uint64_t> GltfAccessors::Count(const GltfDocument& d, int accessor, int components) {
  auto opened = Open(d, accessor, components);
  if (!opened) return Fail(opened.error());
  return d.accessors[size_t(accessor)].count;
}

Result<void> GltfAccessors::ReadFloats(const GltfDocument& d, int accessor, int components, std::span<float> out) {
  auto opened = Open(d, accessor, components);
  if (!opened) return Fail(opened.error());
  const View& view = *opened;
  const auto& a = d.accessors[size_t(accessor)];
  // The size must match exactly, not just suffice: 10 VEC3 elements need a span of 30 floats. Copy
  // writes without bounds checks and relies on this.
  if (out.size() != size_t(a.count) * size_t(components))
    return Fail("GLB: accessors[" + std::to_string(accessor) + "] holds " + std::to_string(a.count) +
                " elements, not " + std::to_string(out.size() / size_t(components)));
  if (view.base)
    CopyFloats(view, a.count, components, a.componentType, a.normalized, out.data());
  else
    std::fill(out.begin(), out.end(), 0.0f);
  return {};
}

Result<std::vector<uint32_t>> GltfAccessors::ReadUints(const GltfDocument& d, int accessor, int components) {
  auto opened = Open(d, accessor, components);
  if (!opened) return Fail(opened.error());
  const View& view = *opened;
  const auto& a = d.accessors[size_t(accessor)];
  // Signed and float components are refused rather than converted. The normalized flag is not
  // looked at, so the stored integers come back unscaled.
  if (a.componentType != GltfDocument::kUnsignedByte && a.componentType != GltfDocument::kUnsignedShort &&
      a.componentType != GltfDocument::kUnsignedInt)
    return Fail("GLB: accessors[" + std::to_string(accessor) + "] must hold unsigned integers");
  std::vector<uint32_t> out(size_t(a.count) * size_t(components), 0u);
  // The vector was created full of zeros, which is already the answer for an accessor without a
  // buffer view.
  if (!view.base) return out;
  auto same = [](auto v) { return uint32_t(v); };
  if (a.componentType == GltfDocument::kUnsignedByte)
    Copy<uint8_t>(view, a.count, components, out.data(), same);
  else if (a.componentType == GltfDocument::kUnsignedShort)
    Copy<uint16_t>(view, a.count, components, out.data(), same);
  else
    Copy<uint32_t>(view, a.count, components, out.data(), same);
  return out;
}

}  // namespace engine
