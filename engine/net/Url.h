#pragma once
#include <string>
#include <string_view>

// URL text helpers for the web-request layer and the bundle catalogue.
namespace engine::url {

// The scheme of an absolute URL in lower case ("HTTPS://x" gives "https"); empty when `url` does not
// start with a scheme (RFC 3986: a letter, then letters, digits, "+", "-", ".", then ":").
std::string Scheme(std::string_view url);

// True for the schemes the engine fetches: http, https and file.
bool IsFetchableScheme(std::string_view scheme);

// `base`, with "/" appended when it does not already end in one, followed by `name`. Check `name`
// with IsSafeBundleName first: this only joins text.
std::string Join(std::string_view base, std::string_view name);

}  // namespace engine::url
