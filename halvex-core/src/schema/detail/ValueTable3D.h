#pragma once
// A value's class and code by its top Codec::kTopBits bits (sign, exponent and the fraction bits the code
// depends on). Exponents 0 and 2047 (zeros, subnormals, infinities, NaN) are flagged for the exact path: their
// class also depends on the rest of the fraction.
//   entry: code (bits 0..15), class (16..18), regular (20), exact path (24)

#include <cstdint>

#include "common/ValueCodec.h"

namespace halvex::core::schema::trie3d {

template <class Codec>
struct ValueTable3D {
  static constexpr int kBits = Codec::kTopBits;
  static constexpr int kShift = 64 - kBits;
  uint32_t entry[2][1u << kBits];

  ValueTable3D() noexcept {
    constexpr uint32_t kRegularClasses = 0x6C;  // classes 2, 3, 5, 6
    for (int mode = 0; mode < 2; ++mode) {
      for (uint64_t i = 0; i < (uint64_t{1} << kBits); ++i) {
        const uint64_t bits = i << kShift;
        const uint32_t e = static_cast<uint32_t>(bits >> 52) & 0x7FF;
        const uint32_t cls = encodeTLE(bits).cls();
        entry[mode][i] = Codec::chunk(bits, mode != 0) | cls << 16 | ((kRegularClasses >> cls) & 1u) << 20 |
                         static_cast<uint32_t>(e == 0 || e == 0x7FF) << 24;
      }
    }
  }
};

template <class Codec>
const ValueTable3D<Codec>& valueTable3D() {
  static const ValueTable3D<Codec> table;
  return table;
}

}  // namespace halvex::core::schema::trie3d
