#pragma once
// Portable bit primitives.

#include <cstdint>

#if defined(_MSC_VER)
#include <intrin.h>
#endif

// Set bits of w, also in constant expressions (template arguments, tables).
constexpr int popcount64(uint64_t w) noexcept {
#if defined(_MSC_VER) && !defined(__clang__) && _MSC_VER >= 1925
  if (!__builtin_is_constant_evaluated()) return static_cast<int>(__popcnt64(w));
#elif defined(__POPCNT__)
  return __builtin_popcountll(w);
#endif
  // Without the instruction the builtin is a library call.
  w -= (w >> 1) & 0x5555555555555555ull;
  w = (w & 0x3333333333333333ull) + ((w >> 2) & 0x3333333333333333ull);
  w = (w + (w >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((w * 0x0101010101010101ull) >> 56);
}

// Set bits of every mask below 2^Bits as a table, for the row loops (baseline x86-64 has no popcount
// instruction): kSetBits<3>.of[mask].
template <int Bits>
struct SetBitsTable {
  uint8_t of[1u << Bits];
  constexpr SetBitsTable() : of{} {
    for (uint32_t mask = 0; mask < (1u << Bits); ++mask) of[mask] = static_cast<uint8_t>(popcount64(mask));
  }
};
template <int Bits>
inline constexpr SetBitsTable<Bits> kSetBits{};

// Index of the lowest set bit; w must be non-zero.
inline int ctz64(uint64_t w) {
#if defined(_MSC_VER)
  unsigned long idx;
  _BitScanForward64(&idx, w);
  return static_cast<int>(idx);
#else
  return __builtin_ctzll(w);
#endif
}
