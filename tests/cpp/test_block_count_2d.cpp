// The table classification of two-dimensional rows against the exact one.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "schema/detail/BlockCount2D.h"
#include "schema/trie2d/2DxF.h"
#include "schema/trie2d/2DxP.h"

namespace {

using halvex::core::schema::trie2d::classify2D;
using halvex::core::schema::trie2d::Codec2DxF;
using halvex::core::schema::trie2d::Codec2DxP;
using halvex::core::schema::trie2d::codeRow2D;
using halvex::core::schema::trie2d::RowCode2D;

// Every sign and exponent with fractions that reach each table part: zero, single bits from the top (the Fast
// code's bits 51 and 50, the Precise code's binade next to 1), the lowest bit (subnormals, NaN payloads), all ones.
std::vector<uint64_t> valuePatterns() {
  std::vector<uint64_t> fractions = {0, 1, (uint64_t{1} << 52) - 1, 0x5555555555555 & ((uint64_t{1} << 52) - 1)};
  for (int b = 30; b < 52; ++b) fractions.push_back(uint64_t{1} << b);
  std::vector<uint64_t> values;
  for (uint64_t hi = 0; hi < 4096; ++hi)
    for (uint64_t f : fractions) values.push_back(hi << 52 | f);
  return values;
}

template <class Codec>
void expectTableMatchesExact() {
  const auto values = valuePatterns();
  // Pairs: each value against a regular, a special and a varying partner, in both positions.
  const uint64_t partners[] = {0x3FF8000000000000ull, 0, 0x7FF0000000000000ull, 0xFFF8000000000001ull};
  for (int mode = 0; mode < 2; ++mode) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      const uint64_t others[] = {partners[0], partners[1], partners[2], partners[3], values[(i * 7919) % values.size()]};
      for (uint64_t other : others) {
        for (int swap = 0; swap < 2; ++swap) {
          const uint64_t x1 = swap ? other : values[i];
          const uint64_t x2 = swap ? values[i] : other;
          const RowCode2D want = classify2D<Codec>(x1, x2, mode != 0);
          const RowCode2D got = codeRow2D<Codec>(x1, x2, mode != 0);
          ASSERT_EQ(got.slot, want.slot) << std::hex << x1 << " " << x2 << " mode " << mode;
          ASSERT_EQ(got.mask, want.mask) << std::hex << x1 << " " << x2 << " mode " << mode;
          // Codes of special values never reach a key.
          if (want.mask & 2) ASSERT_EQ(got.c1, want.c1) << std::hex << x1 << " mode " << mode;
          if (want.mask & 1) ASSERT_EQ(got.c2, want.c2) << std::hex << x2 << " mode " << mode;
        }
      }
    }
  }
}

TEST(BlockCount2D, TableClassificationMatchesExact) {
  expectTableMatchesExact<Codec2DxF>();
  expectTableMatchesExact<Codec2DxP>();
}

}  // namespace
