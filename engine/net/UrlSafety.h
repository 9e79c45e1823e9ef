#pragma once
#include <string_view>

namespace engine {

// Names that come from host text or from downloaded records and end up inside a URL path or a cache
// key. A name that passes cannot change which server path or which local file a URL names: it is
// made of ASCII letters, digits, "_", "-" and ".", with "/" only between non-empty segments, no
// segment "." or "..", and at most kMaxBundleNameLength characters. Everything else ("..", "\\",
// "?", "#", ":", "%", a leading "/", "//", spaces, control characters, non-ASCII, empty) is refused.
constexpr size_t kMaxBundleNameLength = 255;
bool IsSafeBundleName(std::string_view name);

// Asset names are looked up inside a loaded bundle only, never put into a URL or a path: they must
// be non-empty and free of control characters.
bool IsSafeAssetName(std::string_view name);

}  // namespace engine
