/*
 * Turns packed bit fields back into doubles and value classes, with no state kept between calls.
 * decodeKey rebuilds a bin edge from a key, while decodeTLE splits a root slot and describes each
 * dimension through tleValueType and nonSpecialPrefix. Class, type and prefix number the same
 * cases differently, so a change to one mapping has to be carried through the others.
 */
#include "common/KeyDecoder.h"

#include <cstring>
#include <iostream>
#include <limits>
#include <stdexcept>

namespace {

double bitsToDouble(uint64_t bits) {
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

}  // namespace

double decodeKey(int key, int bit_length) {
  if (bit_length != 12 && bit_length != 13 && bit_length != 16 && bit_length != 20) {
    std::cout << "Invalid bit length" << std::endl;
    return 0.0;
  }
  const int n = bit_length;
  // From the top, a key holds the sign, the below-one flag, four bits m and n - 6 bits p.
  const int p_bits = n - 6;
  const uint32_t k = static_cast<uint32_t>(key) & ((1u << n) - 1);
  const uint64_t sign = k >> (n - 1);
  const uint32_t below = (k >> (n - 2)) & 1u;
  const int m = static_cast<int>((k >> p_bits) & 0xFu);
  const uint64_t p = k & ((1u << p_bits) - 1);

  // Smallest log word of the bin: d * 2^52 + fraction.
  const uint64_t w = m == 15 ? p << (47 - p_bits) : (uint64_t{1} << (61 - m)) + (p << (61 - m - p_bits));
  // For the 16-bit key 0x2600, m is 9 and p is 512, so w is 2^52 + 2^51, d is 1, the fraction is
  // one half and the result is 3.0.
  const int d = static_cast<int>(w >> 52);
  const uint64_t fraction = w & 0x000FFFFFFFFFFFFFULL;

  // Below-one keys are read as coded in default mode.
  int e = below ? 1022 - d : d + 1023;
  // A below-one key of 16 or 20 bits with m 0 and the largest p has d 1023, so e is -1; cast to
  // unsigned, that would overwrite the sign bit.
  if (e < 0) e = 0;
  if (e > 2046) e = 2046;
  return bitsToDouble((sign << 63) | (static_cast<uint64_t>(e) << 52) | fraction);
}

DecodedTLE decodeTLE(uint32_t packed, uint32_t dims) {
  DecodedTLE out;
  out.dims.reserve(dims);
  for (uint32_t i = 1; i <= dims; ++i) {
    const uint32_t shift = 3 * (dims - i);
    // From 12 dimensions on, the first shifts exceed 31, which is undefined for a 32-bit value;
    // those dimensions get class 0, NaN.
    const uint32_t c = shift < 32 ? (packed >> shift) & 7u : 0u;
    const TLEValueType type = tleValueType(c);
    // Relies on the four special types being numbered before the regular ones.
    if (static_cast<int32_t>(type) <= static_cast<int32_t>(TLEValueType::Zero)) {
      out.dims.push_back({true, c, 0u, type});
      ++out.special_count;
    } else {
      out.dims.push_back({false, c, nonSpecialPrefix(type), type});
    }
  }
  return out;
}

TLEValueType tleValueType(uint32_t tle_class) {
  switch (tle_class) {
    case 0: return TLEValueType::NaN;
    case 1: return TLEValueType::PosInf;
    case 2: return TLEValueType::PosAtLeastOne;
    case 3: return TLEValueType::PosBelowOne;
    case 4: return TLEValueType::Zero;
    case 5: return TLEValueType::NegBelowOne;
    case 6: return TLEValueType::NegAtLeastOne;
    case 7: return TLEValueType::NegInf;
    default: return TLEValueType::Invalid;
  }
}

uint32_t nonSpecialPrefix(TLEValueType type) {
  switch (type) {
    case TLEValueType::PosAtLeastOne: return 0;
    case TLEValueType::PosBelowOne: return 1;
    case TLEValueType::NegAtLeastOne: return 2;
    case TLEValueType::NegBelowOne: return 3;
    default: throw std::invalid_argument("Invalid non-special value type");
  }
}

// Classes run from positive infinity down to negative infinity, so the below-one class follows its
// partner for positive values (2, 3) but precedes it for negative ones (5, 6).
uint32_t prefixToTLE(uint32_t prefix) {
  switch (prefix) {
    case 0: return 2;
    case 1: return 3;
    case 2: return 6;
    case 3: return 5;
    default: throw std::invalid_argument("Invalid TLE value");
  }
}

std::pair<double, double> specialBounds(TLEValueType type) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  switch (type) {
    case TLEValueType::NaN: {
      const double nan = bitsToDouble(0x7FF8000000000000ULL);
      return {nan, nan};
    }
    case TLEValueType::PosInf: return {kInf, kInf};
    case TLEValueType::NegInf: return {-kInf, -kInf};
    // Negative zero shares this class, so its sign is not recovered.
    case TLEValueType::Zero: return {0.0, 0.0};
    default: throw std::invalid_argument("Invalid special value type");
  }
}
