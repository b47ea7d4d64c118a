/*
 * Validates and displays path text with one shared scanner, sequenceLength. isUsablePath stops at
 * the first malformed sequence or NUL, whereas printablePath escapes it and goes on, so a refused
 * path can still appear in a message.
 */
#include "io/Utf8Path.h"

#include <cstddef>
#include <cstdint>

namespace halvex::core::io {

namespace {

// Length of the well-formed UTF-8 sequence starting at position, 0 when there is none (stray continuation
// byte, overlong form, surrogate, beyond U+10FFFF, cut short).
size_t sequenceLength(const std::string& text, size_t position) {
  const auto byteAt = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byteAt(position);
  if (lead < 0x80) return 1;
  size_t length = 0;
  // The lead byte narrows only the second byte's range: ED A0 80 would be the surrogate U+D800, so
  // ED stops at 9F, and F4 90 80 80 would be U+110000, so F4 stops at 8F.
  uint8_t low = 0x80;   // bounds of the second byte
  uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Must precede the reads of later bytes, which would otherwise run past the text.
  if (text.size() - position < length) return 0;
  if (byteAt(position + 1) < low || byteAt(position + 1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if ((byteAt(position + i) & 0xC0) != 0x80) return 0;
  }
  return length;
}

}  // namespace

bool isUsablePath(const std::string& text) {
  for (size_t position = 0; position < text.size();) {
    const size_t length = sequenceLength(text, position);
    // NUL is a valid one-byte sequence, so it needs its own test.
    if (length == 0 || text[position] == '\0') return false;
    position += length;
  }
  return true;
}

std::string printablePath(const std::string& path) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t position = 0; position < path.size();) {
    const size_t length = sequenceLength(path, position);
    if (path[position] == '\0') {
      out += "\\0";
    } else if (length == 0) {
      const auto byte = static_cast<uint8_t>(path[position]);
      out += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0x0F]};
    } else {
      out.append(path, position, length);
    }
    // A malformed lead skips one byte only: 61 E2 82 7A prints as a\xe2\x82z, keeping the final z.
    position += length == 0 ? 1 : length;
  }
  return out;
}

}  // namespace halvex::core::io
