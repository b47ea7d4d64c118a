#pragma once
// The one-dimensional row loop and fill, shared by 1DxT, 1DxF and 1DxP: they differ only in their root type
// and their insert (key encoder and level cut).
//
// Every special value is counted (zeros by sign) and skipped; every other value goes to Insert(root, bits,
// trie_size, default_mode).

#include <cstdint>
#include <memory>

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
    if (countSpecial1D(bits, counts)) continue;
    Insert(root, bits, trie_size, default_mode);
  }
}

// Creates the root (trie size 3104) and runs the row loop compiled for the array's element type.
template <auto Insert, class Root>
std::unique_ptr<Root> fill1D(SpecialValueCounts& counts, uint64_t& trie_size, const QuenArray& array,
                             bool default_mode) {
  auto root = makeTrieNode13<Root>();
  trie_size = Root::kWeight;
  Root& r = *root;
  dispatchTypes([&](auto data) { insertRows1D<Insert>(data, array.length, counts, r, trie_size, default_mode); },
                array);
  return root;
}

}  // namespace halvex::core::schema::trie1d
