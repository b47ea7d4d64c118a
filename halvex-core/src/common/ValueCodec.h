#pragma once
// Value codec: class of a double (TLEValue), special-value counting, log-scale bin codes
// (10-bit Precise and 8-bit Fast chunks, 13/16/20-bit one-dimensional keys), integer element
// conversion and regular-dimension masks of root slots.
//
// Every function takes the IEEE-754 bit pattern of the double (see doubleToBits), allocates
// nothing, never logs and never fails. All are inline: the generators call them per value.

#include <cstdint>
#include <cstring>
#include <memory>

#include "common/Compiler.h"
#include "common/SpecialValueCounts.h"

// Class of a double in the low three bits of `value`; the upper five bits carry nothing.
//   0 NaN, 1 +inf, 2 positive >= 1, 3 positive < 1, 4 zero, 5 negative > -1, 6 negative <= -1, 7 -inf.
// Classes 0, 1, 4 and 7 are special, 2, 3, 5 and 6 regular.
struct TLEValue {
  uint8_t value;
  constexpr uint32_t cls() const noexcept { return value & 7u; }
};

namespace halvex::codec_detail {

inline constexpr uint64_t kSignMask = 0x8000000000000000ULL;
inline constexpr uint64_t kFractionMask = 0x000FFFFFFFFFFFFFULL;
inline constexpr int kExponentBias = 1023;

constexpr int biasedExponent(uint64_t bits) noexcept { return static_cast<int>((bits >> 52) & 0x7FF); }


// Highest set bit of w for w >= 2^10; 10 for smaller w.
inline int highestBitViaDouble(uint64_t w) noexcept {
  const double v = static_cast<double>(static_cast<int64_t>((w >> 10) | 1));
  uint64_t vb;
  std::memcpy(&vb, &v, sizeof vb);
  return static_cast<int>(vb >> 52) - 1023 + 10;
}

// The same in a constant expression (the encoder tables are built with it).
constexpr int highestBitConst(uint64_t w) noexcept {
  int b = 0;
  for (int step = 32; step > 0; step >>= 1)
    if (w >> (b + step)) b += step;
  return b < 10 ? 10 : b;
}

struct LogCode {
  uint32_t m;  // magnitude field, 0..M
  uint32_t p;  // precision field, P bits
};

// Log word W = d * 2^52 + F with d the binade distance from [1, 2); m counts the leading zeros of W
// below bit 61 (capped at M), p holds the next P bits. Infinities and NaN (d = 1024, leading one at
// bit 62) are held at m = 0 so no shift goes negative. kConst picks the highest-bit search usable at compile time.
template <int M, int P, bool kConst = false>
constexpr LogCode logCode(uint64_t bits, bool default_mode) noexcept {
  // Written without data-dependent branches (selects only): mixed-sign, mixed-magnitude columns would
  // otherwise mispredict on every other row.
  const int e = biasedExponent(bits);
  const bool below = e < kExponentBias;
  const int d = below ? kExponentBias - e - static_cast<int>(default_mode) : e - kExponentBias;
  const uint64_t w = (static_cast<uint64_t>(d) << 52) | (bits & kFractionMask);
  // Highest set bit of W through an exact integer-to-double conversion (cheaper than a bit scan on
  // baseline x86-64): W >> 10 < 2^53 converts exactly. Below 2^10 any b <= 10 gives m = M, p = 0, as
  // does W = 0 (±1, or ±0.5 in default mode).
  int b = 0;
  if constexpr (kConst) {
    b = highestBitConst(w);
  } else {
    b = highestBitViaDouble(w);
  }
  // m = 61 - b clamped to [0, M]; infinities and NaN (d = 1024, leading one at bit 62) stay at m = 0.
  const int lead = 61 - b;
  const int m = lead < 0 ? 0 : (lead > M ? M : lead);
  // Below the cap p is the P bits under the leading one; at the cap, the P bits under bit 62 - M.
  const int top = b > 62 - M ? b : 62 - M;
  constexpr uint64_t pMask = (uint64_t{1} << P) - 1;
  return {static_cast<uint32_t>(m), static_cast<uint32_t>((w >> (top - P)) & pMask)};
}

// Chunk layout: m, then p.
template <int M, int P, bool kConst = false>
constexpr uint32_t encodeChunk(uint64_t bits, bool default_mode) noexcept {
  const LogCode c = logCode<M, P, kConst>(bits, default_mode);
  return (c.m << P) | c.p;
}

// One-dimensional key layout: sign, below-one, m (4 bits), p.
template <int P, bool kConst = false>
constexpr uint32_t encodeKey(uint64_t bits, bool default_mode) noexcept {
  const LogCode c = logCode<15, P, kConst>(bits, default_mode);
  const uint32_t sign = static_cast<uint32_t>(bits >> 63);
  const uint32_t below = biasedExponent(bits) < kExponentBias ? 1u : 0u;
  return (sign << (P + 5)) | (below << (P + 4)) | (c.m << P) | c.p;
}

// Bit k of the mask is set when the k-th class from the low end of the slot is regular.
template <int N>
constexpr uint32_t regularMask(uint32_t slot) noexcept {
  constexpr uint32_t kRegularClasses = 0x6C;  // bits 2, 3, 5, 6
  uint32_t mask = 0;
  for (int k = 0; k < N; ++k) mask |= ((kRegularClasses >> ((slot >> (3 * k)) & 7u)) & 1u) << k;
  return mask;
}

}  // namespace halvex::codec_detail

// Bit pattern of a double.
inline uint64_t doubleToBits(double v) noexcept {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

constexpr TLEValue encodeTLE(uint64_t bits) noexcept {
  using namespace halvex::codec_detail;
  if ((bits & ~kSignMask) == 0) return TLEValue{4};
  const bool negative = (bits >> 63) != 0;
  if (biasedExponent(bits) == 2047) {
    return TLEValue{static_cast<uint8_t>((bits & kFractionMask) != 0 ? 0 : (negative ? 7 : 1))};
  }
  // Table {2, 3, 6, 5} at 2 * sign + below-one, packed as nibbles.
  const unsigned index = (negative ? 2u : 0u) + (biasedExponent(bits) < kExponentBias ? 1u : 0u);
  return TLEValue{static_cast<uint8_t>((0x5632u >> (4 * index)) & 0xFu)};
}

// True for ±0, ±inf and NaN, in one compare: with the sign shifted out, zero wraps to the top on the decrement
// and exponent 2047 is the top already.
constexpr bool isSpecialBits(uint64_t bits) noexcept { return (bits << 1) - 1 >= 0xFFDFFFFFFFFFFFFFULL; }

// One-dimensional special test: counts zeros (by sign), infinities (by sign) and NaN.
inline bool countSpecial1D(uint64_t bits, SpecialValueCounts& counts) noexcept {
  using namespace halvex::codec_detail;
  const bool negative = (bits >> 63) != 0;
  if (biasedExponent(bits) == 2047) {
    if ((bits & kFractionMask) != 0) {
      ++counts.nan_count;
    } else if (negative) {
      ++counts.neg_inf_count;
    } else {
      ++counts.pos_inf_count;
    }
    return true;
  }
  if ((bits & ~kSignMask) == 0) {
    if (negative) {
      ++counts.neg_zero_count;
    } else {
      ++counts.pos_zero_count;
    }
    return true;
  }
  return false;
}

// Two- to four-dimensional special test on a class; every zero counts as a positive zero. A counter stops at
// 2^32 - 1 instead of wrapping. A null record counts nothing and reports false.
inline bool countSpecialTLE(const TLEValue& tle, const std::unique_ptr<SpecialValueCounts>& counts) noexcept {
  if (!counts) return false;
  switch (tle.cls()) {
    case 0: counts->nan_count += counts->nan_count != UINT32_MAX; return true;
    case 1: counts->pos_inf_count += counts->pos_inf_count != UINT32_MAX; return true;
    case 4: counts->pos_zero_count += counts->pos_zero_count != UINT32_MAX; return true;
    case 7: counts->neg_inf_count += counts->neg_inf_count != UINT32_MAX; return true;
    default: return false;
  }
}

constexpr double int32ToDouble(int32_t v) noexcept { return static_cast<double>(v); }

// Rounds to nearest, ties to even, above 2^53.
constexpr double int64ToDouble(int64_t v) noexcept { return static_cast<double>(v); }

namespace halvex::codec_detail {

// Table encoder of a log code of M = 15 (the 10-bit chunk and the three one-dimensional keys).
//
// Outside the binade next to 1 (d >= 1) the leading one of the log word W is d's, so the code is a constant of
// (sign, exponent) combined with the fraction shifted by a constant of the exponent: code = base ^ (F >> shift).
// In the binade next to 1 (d = 0, W = F) the leading one is F's own: bits 51..47 of F fix m and the shift, and
// base carries 2^P to cancel that leading one.
//
// Two lookups, no branch and no select: the row of (sign, exponent) gives a base and the start of a group of
// second-level rows, and F >> row.shift picks the row in the group (row.shift is 52 outside the binade next to
// 1, so there the group has one row, that of the exponent's shift; next to 1 it is 47, 32 rows by F bits 51..47).
// code = row.base ^ sub.base ^ (F >> sub.shift).
template <int P, bool kKey>
struct LogTable15 {
  struct Row {
    uint32_t base;
    uint16_t next;  // first second-level row of the group
    uint8_t shift;
    uint8_t unused;
  };
  struct Sub {
    uint32_t base;
    uint8_t shift;
    uint8_t unused[3];
  };
  // Groups 0..15: one row each, the shift of a leading one at bit 47 + g (g = 5..15 occur); then four groups of
  // 32 rows next to 1, by sign and below-one.
  static constexpr int kShiftGroups = 16;
  static constexpr int kSubRows = kShiftGroups + 4 * 32;

  Row row[2][4096]{};
  Sub sub[2][kSubRows]{};

  static constexpr uint32_t exact(uint64_t bits, bool mode) noexcept {
    if constexpr (kKey) {
      return encodeKey<P, true>(bits, mode);
    } else {
      return encodeChunk<15, P, true>(bits, mode);
    }
  }

  constexpr LogTable15() noexcept {
    for (int mode = 0; mode < 2; ++mode) {
      for (int g = 0; g < kShiftGroups; ++g) sub[mode][g] = Sub{0, static_cast<uint8_t>(47 + g - P), {}};
      for (uint64_t hi = 0; hi < 4096; ++hi) {
        const uint64_t bits = hi << 52;
        const int e = static_cast<int>(hi & 0x7FF);
        const bool below = e < kExponentBias;
        const int d = below ? kExponentBias - e - mode : e - kExponentBias;
        if (d != 0) {
          // F = 0 gives the base alone; the shift is where d's leading one lands relative to P.
          const int top = highestBitConst(static_cast<uint64_t>(d) << 52);
          row[mode][hi] = Row{exact(bits, mode), static_cast<uint16_t>(top - 47), 52, 0};
          continue;
        }
        const int group = kShiftGroups + 32 * static_cast<int>((hi >> 11) * 2 + (below ? 1 : 0));
        row[mode][hi] = Row{0, static_cast<uint16_t>(group), 47, 0};
        // F < 2^47: m = 15, p from F bits 46 .. 47 - P.
        sub[mode][group] = Sub{exact(bits, mode), static_cast<uint8_t>(47 - P), {}};
        for (uint64_t j = 1; j < 32; ++j) {
          const int b = 47 + highestBitConst(j << 10) - 10;  // F's leading one; the code of F = 2^b alone
          sub[mode][group + j] =
              Sub{exact(bits | uint64_t{1} << b, mode) ^ (uint32_t{1} << P), static_cast<uint8_t>(b - P), {}};
        }
      }
    }
  }

  HALVEX_FORCEINLINE uint32_t encode(uint64_t bits, bool mode) const noexcept {
    const Row& r = row[mode][bits >> 52];
    const uint64_t f = bits & kFractionMask;
    const Sub& s = sub[mode][r.next + (f >> r.shift)];
    return r.base ^ s.base ^ static_cast<uint32_t>(f >> s.shift);
  }
};

// The Fast chunk depends only on the biased exponent and fraction bits 51 and 50 (m = 7 keeps just the top
// two fraction bits; larger binade distances keep fewer), so it is one lookup of bits 62..50.
struct Chunk8Table {
  uint8_t code[2][1u << 13]{};
  constexpr Chunk8Table() noexcept {
    for (int mode = 0; mode < 2; ++mode)
      for (uint64_t i = 0; i < (1u << 13); ++i)
        code[mode][i] = static_cast<uint8_t>(encodeChunk<7, 5, true>(i << 50, mode));
  }
};

// Built at compile time (ValueCodec.cpp): constant-initialized, so they are ready before any code of the library
// runs, and reading them needs no first-use check.
extern const LogTable15<6, false> kChunk10Table;
extern const LogTable15<7, true> kKey13Table;
extern const LogTable15<10, true> kKey16Table;
extern const LogTable15<14, true> kKey20Table;
extern const Chunk8Table kChunk8Table;

}  // namespace halvex::codec_detail

// 10-bit Precise chunk: m (4 bits), p (6 bits). ±0 gives 63, infinities and NaN 0.
inline uint32_t encode_chunk_10b(uint64_t bits, bool default_mode) noexcept {
  return halvex::codec_detail::kChunk10Table.encode(bits, default_mode);
}

// 8-bit Fast chunk: m (3 bits), p (5 bits). ±0 gives 31, infinities and NaN 0.
inline uint32_t encode_chunk_8b(uint64_t bits, bool default_mode) noexcept {
  return halvex::codec_detail::kChunk8Table.code[default_mode][(bits >> 50) & 0x1FFF];
}

// One-dimensional keys for finite non-zero values: 1DxT (13 bits), 1DxF (16), 1DxP (20).
inline uint32_t encode_key_13b(uint64_t bits, bool default_mode) noexcept {
  return halvex::codec_detail::kKey13Table.encode(bits, default_mode);
}

inline uint32_t encode_key_16b(uint64_t bits, bool default_mode) noexcept {
  return halvex::codec_detail::kKey16Table.encode(bits, default_mode);
}

inline uint32_t encode_key_20b(uint64_t bits, bool default_mode) noexcept {
  return halvex::codec_detail::kKey20Table.encode(bits, default_mode);
}

// Regular-dimension masks of a root slot: dimension 1 in the highest bit; only the low 3N bits of
// the slot are read.
constexpr uint32_t regularMask2D(uint32_t slot) noexcept { return halvex::codec_detail::regularMask<2>(slot); }
constexpr uint32_t regularMask3D(uint32_t slot) noexcept { return halvex::codec_detail::regularMask<3>(slot); }
constexpr uint32_t regularMask4D(uint32_t slot) noexcept { return halvex::codec_detail::regularMask<4>(slot); }
