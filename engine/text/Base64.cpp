/*
 * Packs bytes into Base64 text three at a time and unpacks it four characters at a time. Both
 * directions rest on one symbol order, which the encoder reads from a table and the decoder works
 * out from character ranges, so the two must change together.
 */
#include "engine/text/Base64.h"

namespace engine {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string Base64::Encode(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  size_t rest = bytes.size() - i;
  if (rest > 0) {
    // The missing bytes count as zero bits. One leftover byte 0x4D gives indices 19 and 16, hence
    // "TQ==".
    uint32_t v = uint32_t(bytes[i]) << 16 | (rest == 2 ? uint32_t(bytes[i + 1]) << 8 : 0);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::vector<uint8_t>> Base64::Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    int pad = 0;
    // Padding is looked for in the last group alone; an "=" anywhere else reaches Value, gets -1
    // and fails the decode.
    if (last && text[i + 3] == '=') pad = text[i + 2] == '=' ? 2 : 1;
    int v[4];
    for (int k = 0; k < 4 - pad; ++k) {
      v[k] = Value(text[i + k]);
      if (v[k] < 0) return std::nullopt;
    }
    // "TR==" is refused here: R is 17, and its low four bits belong to no byte. Each byte sequence
    // thus has a single accepted spelling.
    if (pad == 2 && (v[1] & 15) != 0) return std::nullopt;
    if (pad == 1 && (v[2] & 3) != 0) return std::nullopt;
    out.push_back(static_cast<uint8_t>(v[0] << 2 | v[1] >> 4));
    if (pad < 2) out.push_back(static_cast<uint8_t>((v[1] & 15) << 4 | v[2] >> 2));
    if (pad < 1) out.push_back(static_cast<uint8_t>((v[2] & 3) << 6 | v[3]));
  }
  return out;
}

}  // namespace engine
