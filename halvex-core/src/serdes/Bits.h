#pragma once
// Portable bit primitives.

#include <cstdint>

#if defined(_MSC_VER)
#include <intrin.h>
#endif

inline int popcount64(uint64_t w) {
#if defined(_MSC_VER)
  return static_cast<int>(__popcnt64(w));
#else
  return __builtin_popcountll(w);
#endif
}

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
