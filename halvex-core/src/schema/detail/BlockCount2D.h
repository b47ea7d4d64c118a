#pragma once
// Counting two-dimensional rows a block at a time. A row's counter is looked up (creating what it needs) as the
// row is classified, prefetched, and incremented only once the whole block is classified, so the cache misses
// of a block overlap with the work on the rows after them.
//
//   struct Target {                                             // FlatCounts2D, LeafFill2D
//     uint32_t* counter(const RowCode2D& row);                 // the row's counter
//   };
//   countBlocks2D<Codec>(dim1, dim2, rows, target, default_mode);

#include <cstdint>

#include "common/Compiler.h"
#include "common/ValueCodec.h"
#include "schema/GenerationRun.h"
#include "schema/detail/ClassTable.h"

#if defined(_MSC_VER) && !defined(__clang__)
#include <xmmintrin.h>
#endif

namespace halvex::core::schema::trie2d {

HALVEX_FORCEINLINE void prefetchCounter(const uint32_t* p) {
#if defined(_MSC_VER) && !defined(__clang__)
  _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_T0);
#elif defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(p, 1);
#else
  (void)p;
#endif
}

// A classified row: root slot (dimension 1's class in the high three bits), regular mask (dimension 1 in bit
// 1) and the two chunk codes.
struct RowCode2D {
  uint32_t slot;
  uint32_t mask;
  uint32_t c1;
  uint32_t c2;
};

// The exact classification, for every row.
template <class Codec>
HALVEX_FORCEINLINE RowCode2D classify2D(uint64_t x1, uint64_t x2, bool default_mode) {
  const uint32_t k1 = encodeTLE(x1).cls();
  const uint32_t k2 = encodeTLE(x2).cls();
  constexpr uint32_t kRegularClasses = 0x6C;  // classes 2, 3, 5, 6
  const uint32_t mask = ((kRegularClasses >> k1) & 1u) << 1 | ((kRegularClasses >> k2) & 1u);
  return {k1 * 8 + k2, mask, Codec::chunk(x1, default_mode), Codec::chunk(x2, default_mode)};
}

// The classification of a row through kClassTable2D; the same as classify2D.
template <class Codec>
HALVEX_FORCEINLINE RowCode2D codeRow2D(uint64_t x1, uint64_t x2, bool default_mode) {
  const uint32_t e1 = kClassTable2D.entry[0][x1 >> ClassTable2D::kShift];
  const uint32_t e2 = kClassTable2D.entry[0][x2 >> ClassTable2D::kShift];
  if (HALVEX_LIKELY(((e1 | e2) & 16u) == 0)) {
    return {(e1 & 7u) << 3 | (e2 & 7u), (e1 >> 2 & 2u) | (e2 >> 3 & 1u), Codec::chunk(x1, default_mode),
            Codec::chunk(x2, default_mode)};
  }
  return classify2D<Codec>(x1, x2, default_mode);
}

inline constexpr int32_t kCountBlock2D = 256;

template <class Codec, class Target, class T1, class T2>
void countBlocks2D(const T1* dim1, const T2* dim2, int32_t rows, Target& target, bool default_mode) {
  uint32_t* where[kCountBlock2D];
  for (int32_t start = 0; start < rows; start += kCountBlock2D) {
    const int32_t n = rows - start < kCountBlock2D ? rows - start : kCountBlock2D;
    const T1* a = dim1 + start;
    const T2* b = dim2 + start;
    for (int32_t j = 0; j < n; ++j) {
      const uint64_t x1 = doubleToBits(toDouble(a[j]));
      const uint64_t x2 = doubleToBits(toDouble(b[j]));
      const RowCode2D row = codeRow2D<Codec>(x1, x2, default_mode);
      uint32_t* p = target.counter(row);
      prefetchCounter(p);
      where[j] = p;
    }
    for (int32_t j = 0; j < n; ++j) ++*where[j];
  }
}

}  // namespace halvex::core::schema::trie2d
