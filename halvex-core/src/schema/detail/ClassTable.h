#pragma once
// Tables of a value's class (and code) by its top Bits bits: sign, exponent and the fraction bits the code
// depends on. Exponents 0 and 2047 (zeros, subnormals, infinities, NaN) are flagged for the exact path: their
// class also depends on the rest of the fraction. One table per mode (Modes 2: default_mode false, true).
//
//   ClassTable2D: 1 mode of 12 bits, entry: class (bits 0..2), regular (3), exact path (4); built at compile time
//   ValueTable3D: 2 modes of Codec::kTopBits bits, entry: code (0..15), class (16..18), regular (20), exact path
//                 (24); built on first use (valueTable3D)

#include <cstdint>

#include "common/ValueCodec.h"

namespace halvex::core::schema {

template <int Bits, int Modes, class Entry, Entry (*Make)(uint64_t bits, bool default_mode)>
struct ClassTable {
  static constexpr int kBits = Bits;
  static constexpr int kShift = 64 - Bits;
  Entry entry[Modes][1u << Bits];

  constexpr ClassTable() noexcept : entry{} {
    for (int mode = 0; mode < Modes; ++mode)
      for (uint64_t i = 0; i < (uint64_t{1} << Bits); ++i) entry[mode][i] = Make(i << kShift, mode != 0);
  }
};

namespace classtable_detail {

inline constexpr uint32_t kRegularClasses = 0x6C;  // classes 2, 3, 5, 6

constexpr uint32_t exactPath(uint64_t bits) {
  const uint32_t e = static_cast<uint32_t>(bits >> 52) & 0x7FF;
  return e == 0 || e == 0x7FF;
}

constexpr uint8_t classEntry2D(uint64_t bits, bool) {
  const uint32_t cls = encodeTLE(bits).cls();
  return static_cast<uint8_t>(cls | ((kRegularClasses >> cls) & 1u) << 3 | exactPath(bits) << 4);
}

template <class Codec>
uint32_t valueEntry3D(uint64_t bits, bool default_mode) {
  const uint32_t cls = encodeTLE(bits).cls();
  return Codec::chunk(bits, default_mode) | cls << 16 | ((kRegularClasses >> cls) & 1u) << 20 | exactPath(bits) << 24;
}

}  // namespace classtable_detail

using ClassTable2D = ClassTable<12, 1, uint8_t, &classtable_detail::classEntry2D>;
inline constexpr ClassTable2D kClassTable2D{};

template <class Codec>
using ValueTable3D = ClassTable<Codec::kTopBits, 2, uint32_t, &classtable_detail::valueEntry3D<Codec>>;

template <class Codec>
const ValueTable3D<Codec>& valueTable3D() {
  static const ValueTable3D<Codec> table;
  return table;
}

}  // namespace halvex::core::schema
