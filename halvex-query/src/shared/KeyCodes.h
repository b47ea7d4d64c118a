#pragma once
// The per-dimension codes of a Precise key below a root slot.

#include <array>
#include <cstdint>

#include "common/BitCodec.h"

namespace halvex::query::shared {

using Codes = std::array<uint32_t, 4>;

// The r 10-bit codes (r from 0 to 4) of a key that concatenates r levels of 10 bits, first dimension first;
// the others are 0.
inline Codes splitKey(uint64_t key, int32_t r) {
  Codes codes{};
  switch (r) {
    case 1: codes[0] = static_cast<uint32_t>(key & 0x3FF); break;
    case 2: { const auto c = split_chunks_20b(key); codes = {c[0], c[1], 0, 0}; break; }
    case 3: { const auto c = split_chunks_30b(key); codes = {c[0], c[1], c[2], 0}; break; }
    case 4: codes = split_chunks_40b(key); break;
    default: break;
  }
  return codes;
}

}  // namespace halvex::query::shared
