#pragma once
// The codes of the three-dimensional configurations: root type, code width, per-value code and key.

#include <cstdint>

#include "common/BitCodec.h"
#include "common/ValueCodec.h"
#include "serdes/NodeTypes.h"

namespace halvex::core::schema::trie3d {

template <class RootT, int Bits>
struct Codec3D {
  static_assert(Bits == 8 || Bits == 10);
  using Root = RootT;
  static constexpr int kBits = Bits;
  // Fast: the class and code of a value follow from its sign, exponent and fraction bits 51 and 50.
  static constexpr int kTopBits = Bits == 8 ? 14 : 12;
  static uint32_t chunk(uint64_t bits, bool default_mode) {
    if constexpr (Bits == 10) return encode_chunk_10b(bits, default_mode);
    else return encode_chunk_8b(bits, default_mode);
  }
  static uint32_t combine(uint32_t a, uint32_t b) {
    if constexpr (Bits == 10) return static_cast<uint32_t>(combine_chunks_10b(a, b));
    else return static_cast<uint32_t>(combine_chunks_8b(a, b));
  }
  static uint32_t combine(uint32_t a, uint32_t b, uint32_t c) {
    if constexpr (Bits == 10) return static_cast<uint32_t>(combine_chunks_10b(a, b, c));
    else return static_cast<uint32_t>(combine_chunks_8b(a, b, c));
  }
};

using Codec3DxP = Codec3D<Root3DxP, 10>;
using Codec3DxF = Codec3D<Root3DxF, 8>;

}  // namespace halvex::core::schema::trie3d
