#pragma once
// The one-dimensional row loop and fill, shared by 1DxT, 1DxF and 1DxP: they differ only in their root type
// and their insert (key encoder and level cut).
//
// Every special value is counted (zeros by sign) and skipped; every other value goes to Insert(root, bits,
// trie_size, default_mode).

#include <cstdint>
#include <memory>
#include <vector>

#include "common/QuenArray.h"
#include "common/SpecialValueCounts.h"
#include "common/ValueCodec.h"
#include "schema/GenerationRun.h"
#include "schema/NodeOps.h"

namespace halvex::core::schema::trie1d {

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

// Large columns: one increment per row into a flat histogram of all keys (no walk, no node test), then the
// trie is built from it in key order. Gives the same trie and trie size as the per-row insert. The special test
// stays a branch: specials are rare in real columns, and a select costs more than the few mispredictions.
template <auto Encode, class T>
void histogramRows1D(const T* data, int32_t length, SpecialValueCounts& counts, uint32_t* hist, bool default_mode) {
  for (int32_t i = 0; i < length; ++i) {
    const uint64_t bits = doubleToBits(toDouble(data[i]));
    if (HALVEX_LIKELY(!isSpecialBits(bits))) {
      ++hist[Encode(bits, default_mode)];
    } else {
      countSpecial1D(bits, counts);
    }
  }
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
  std::vector<uint32_t> hist(kKeys, 0);
  dispatchTypes(
      [&](auto data) { histogramRows1D<Encode>(data, array.length, counts, hist.data(), default_mode); }, array);
  for (size_t key = 0; key < kKeys; ++key)
    if (hist[key]) addKeyPath<Levels...>(r, key, hist[key], trie_size);
  return root;
}

}  // namespace halvex::core::schema::trie1d
