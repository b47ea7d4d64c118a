#pragma once
// The two-dimensional row loop, fill and insert, shared by 2DxP and 2DxF: they differ only in their chunk
// encoder, key combiner, chunk width and level-one node type.
//
//   struct Codec {
//     using Root = ...;                                        // RootNode2D<level-one node>
//     static constexpr int kWidth = 10;                        // chunk bits, one trie level each
//     static uint32_t chunk(uint64_t bits, bool default_mode);
//     static uint32_t combine(uint32_t c1, uint32_t c2);       // key of two regular values
//     static void insert(Root& root, uint32_t key, uint32_t slot, uint32_t mask, uint64_t& trie_size);
//   };
//
// The classes of the row's two values pick the root slot (c1 * 8 + c2); which values are regular comes from
// that slot (regularMask2D), so every row of a slot reaches the same depth.

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "common/QuenArray.h"
#include "common/SpecialValueCounts.h"
#include "common/ValueCodec.h"
#include "schema/GenerationRun.h"
#include "schema/NodeOps.h"

namespace halvex::core::schema::trie2d {

template <class Codec, class T1, class T2>
void insertRows2D(const T1* dim1, const T2* dim2, int32_t rows, const std::unique_ptr<SpecialValueCounts>& counts,
                  typename Codec::Root& root, uint64_t& trie_size, bool default_mode) {
  for (int32_t i = 0; i < rows; ++i) {
    const uint64_t x1 = doubleToBits(toDouble(dim1[i]));
    const TLEValue t1 = encodeTLE(x1);
    const uint32_t c1 = Codec::chunk(x1, default_mode);
    const uint64_t x2 = doubleToBits(toDouble(dim2[i]));
    const TLEValue t2 = encodeTLE(x2);
    const uint32_t c2 = Codec::chunk(x2, default_mode);
    const uint32_t slot = t1.cls() * 8 + t2.cls();
    countSpecialTLE(t1, counts);
    countSpecialTLE(t2, counts);
    const uint32_t mask = regularMask2D(slot);
    uint32_t key = 0;
    switch (mask) {
      case 1: key = c2; break;
      case 2: key = c1; break;
      case 3: key = Codec::combine(c1, c2); break;
      default: break;
    }
    Codec::insert(root, key, slot, mask, trie_size);
  }
}

// Creates the root (776 added to the trie size) and runs the row loop compiled for the two element types over
// the first `rows` rows.
template <class Codec>
std::unique_ptr<typename Codec::Root> fill2D(const QuenArray& dim1, const QuenArray& dim2, int32_t rows,
                                             uint64_t& trie_size, const std::unique_ptr<SpecialValueCounts>& counts,
                                             bool default_mode) {
  auto root = makeRootNode2D<typename Codec::Root::child_type>();
  trie_size += Codec::Root::kWeight;
  auto& r = *root;
  dispatchTypes([&](auto p1, auto p2) { insertRows2D<Codec>(p1, p2, rows, counts, r, trie_size, default_mode); },
                dim1, dim2);
  return root;
}

[[noreturn]] HALVEX_NOINLINE inline void throwPresenceOutOfRange() {
  throw std::out_of_range("invalid bitset position");
}

// Counts a row in its root slot and, below it, one level (one regular value: key = its chunk) or two (both
// regular: the combined key, top chunk first).
template <int W, class Root>
HALVEX_FORCEINLINE void insertTLE2D(Root& root, uint32_t key, uint32_t slot, uint32_t mask, uint64_t& trie_size) {
  if (slot >= Root::kSlots || ((mask == 1 || mask == 2) && key >> W)) throwPresenceOutOfRange();
  bumpSlot(root, slot);
  if (mask == 0 || mask > 3) return;
  auto* level1 = root.child[slot].get();
  auto& node = level1 ? *level1 : createChild(root, slot, trie_size);
  if (mask == 3)
    countKeyPath<W, W>(node, key, trie_size);
  else
    countKeyPath<W>(node, key, trie_size);
}

}  // namespace halvex::core::schema::trie2d
