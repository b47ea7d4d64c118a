#pragma once
// The one-dimensional row loop and fill, shared by 1DxT, 1DxF and 1DxP: they differ only in their root type
// and their insert (key encoder and level cut).
//
// Every special value is counted (zeros by sign) and skipped; every other value goes to Insert(root, bits,
// trie_size, default_mode).

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "common/Compiler.h"
#include "common/QuenArray.h"
#include "common/SpecialValueCounts.h"
#include "common/ValueCodec.h"
#include "schema/GenerationRun.h"
#include "schema/detail/NodeOps.h"

namespace halvex::core::schema::trie1d {

using ::halvex::core::serdes::addKeyPath;

template <auto Insert, class Root, class T>
void insertRows1D(const T* data, int32_t length, SpecialValueCounts& counts, Root& root, uint64_t& trie_size,
                  bool default_mode) {
  for (int32_t i = 0; i < length; ++i) {
    const uint64_t bits = doubleToBits(toDouble(data[i]));
    if (HALVEX_LIKELY(!isSpecialBits(bits))) {
      Insert(root, bits, trie_size, default_mode);
    } else {
      countSpecial1D(bits, counts);
    }
  }
}

// Counts of every key of a large column, indexed by key: one uint32 per key.
class KeyCounts32 {
 public:
  explicit KeyCounts32(size_t keys) : n_(keys, 0) {}
  HALVEX_FORCEINLINE void add(uint32_t key) { ++n_[key]; }
  uint32_t at(size_t key) const { return n_[key]; }

 private:
  std::vector<uint32_t> n_;
};

// The same for keys too many for the cache (20 bits: 4 MB of uint32, hit at random): bits 7..0 of each count in
// one array, bits 23..8 and 31..24 in two more, touched only when the part below wraps. The array that every row
// hits is a quarter of the size; the three together take what one uint32 per key takes.
class KeyCounts8x3 {
 public:
  explicit KeyCounts8x3(size_t keys) : lo_(keys, 0), mid_(keys, 0), top_(keys, 0) {}
  HALVEX_FORCEINLINE void add(uint32_t key) {
    if (HALVEX_LIKELY(++lo_[key] != 0)) return;
    if (++mid_[key] != 0) return;
    ++top_[key];
  }
  uint32_t at(size_t key) const {
    return lo_[key] | static_cast<uint32_t>(mid_[key]) << 8 | static_cast<uint32_t>(top_[key]) << 24;
  }

 private:
  std::vector<uint8_t> lo_;
  std::vector<uint16_t> mid_;
  std::vector<uint8_t> top_;
};

// Large columns: one increment per row into the counts of all keys (no walk, no node test), then the trie is
// built from them in key order. Gives the same trie and trie size as the per-row insert. The special test stays a
// branch: specials are rare in real columns, and a select costs more than the few mispredictions.
template <auto Encode, class T, class Counts>
HALVEX_FORCEINLINE void histogramRow1D(T value, SpecialValueCounts& counts, Counts& hist, bool default_mode) {
  const uint64_t bits = doubleToBits(toDouble(value));
  if (HALVEX_LIKELY(!isSpecialBits(bits))) {
    hist.add(Encode(bits, default_mode));
  } else {
    countSpecial1D(bits, counts);
  }
}

// Two rows per turn: the loop's own work is shared between them.
template <auto Encode, class T, class Counts>
void histogramRows1D(const T* data, int32_t length, SpecialValueCounts& counts, Counts& hist, bool default_mode) {
  int32_t i = 0;
  for (; i + 1 < length; i += 2) {
    histogramRow1D<Encode>(data[i], counts, hist, default_mode);
    histogramRow1D<Encode>(data[i + 1], counts, hist, default_mode);
  }
  if (i < length) histogramRow1D<Encode>(data[i], counts, hist, default_mode);
}

// Below this many rows the per-row insert is cheaper than clearing and scanning the histogram.
inline constexpr int32_t kHistogramMinRowsPerKey = 8;

// Creates the root (trie size 3104) and runs the row loop compiled for the array's element type.
// Encode gives the key of a regular value, Levels its cut from the top (8 + 5, 8 + 8, 8 + 6 + 6 bits).
template <auto Insert, class Root, auto Encode, int... Levels>
std::unique_ptr<Root> fill1D(SpecialValueCounts& counts, uint64_t& trie_size, const QuenArray& array,
                             bool default_mode) {
  auto root = makeTrieNode13<Root>();
  trie_size = Root::kWeight;
  Root& r = *root;
  constexpr int kKeyBits = (0 + ... + Levels);
  constexpr size_t kKeys = size_t{1} << kKeyBits;
  if (static_cast<uint64_t>(array.length) * kHistogramMinRowsPerKey < kKeys) {
    dispatchTypes([&](auto data) { insertRows1D<Insert>(data, array.length, counts, r, trie_size, default_mode); },
                  array);
    return root;
  }
  std::conditional_t<(kKeyBits > 16), KeyCounts8x3, KeyCounts32> hist(kKeys);
  dispatchTypes([&](auto data) { histogramRows1D<Encode>(data, array.length, counts, hist, default_mode); }, array);
  for (size_t key = 0; key < kKeys; ++key)
    if (const uint32_t n = hist.at(key)) addKeyPath<Levels...>(r, key, n, trie_size);
  return root;
}

}  // namespace halvex::core::schema::trie1d
