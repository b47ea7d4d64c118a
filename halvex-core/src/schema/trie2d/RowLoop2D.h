#pragma once
// The two-dimensional row loop, fill and insert, shared by 2DxP and 2DxF: they differ only in their chunk
// encoder, key combiner, chunk width and level-one node type.
//
//   struct Codec : RowCodec<0x11> {     // Root, kBits (chunk bits, one trie level each), chunk, combine
//     static constexpr bool kFlatCounts;  // large columns: flat arrays per slot (else counts at path ends)
//     static void insert(Root& root, uint32_t key, uint32_t slot, uint32_t mask, uint64_t& trie_size);
//   };
//
// The classes of the row's two values pick the root slot (c1 * 8 + c2); which values are regular comes from
// that slot (regularMask2D), so every row of a slot reaches the same depth.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "common/QuenArray.h"
#include "common/SpecialValueCounts.h"
#include "common/ValueCodec.h"
#include "schema/GenerationRun.h"
#include "schema/SlotSpecials.h"
#include "schema/detail/BlockCount2D.h"
#include "schema/detail/NodeOps.h"
#include "schema/trie2d/LeafFill2D.h"

namespace halvex::core::schema::trie2d {

using ::halvex::core::serdes::pathDepth;
using ::halvex::core::serdes::createChild;
using ::halvex::core::serdes::addKeyPath;
using ::halvex::core::serdes::bumpSlot;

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
      case 3: key = static_cast<uint32_t>(Codec::combine(c1, c2)); break;
      default: break;
    }
    Codec::insert(root, key, slot, mask, trie_size);
  }
}

// Large columns: per root slot, one flat array of counts over every key the slot can hold (1, 2^W or 2^2W
// bins, two codes at c1 << W | c2), made on the slot's first row; a row is one increment. The trie is built
// from the arrays afterwards, with root, inner and special-value counts summed on the way: the same trie and
// trie size as the per-row insert.
template <class Codec>
class FlatCounts2D {
 public:
  static constexpr int W = Codec::kBits;

  HALVEX_FORCEINLINE uint32_t* counter(const RowCode2D& row) {
    uint32_t* b = base_[row.slot];
    if (b == nullptr) b = open(row.slot);
    if (HALVEX_LIKELY(row.mask == 3)) return b + (row.c1 << W | row.c2);
    return b + (row.mask == 0 ? 0 : row.mask == 2 ? row.c1 : row.c2);
  }

  void build(typename Codec::Root& root, uint64_t& trie_size, SpecialValueCounts& counts) const {
    uint32_t rows_per_slot[64] = {};
    for (uint32_t slot = 0; slot < 64; ++slot) {
      const uint32_t* b = base_[slot];
      if (b == nullptr) continue;
      const int depth = pathDepth<2>(slot);
      auto* node = depth == 0 ? nullptr : &createChild(root, slot, trie_size);
      uint32_t total = 0;
      for (uint32_t i = 0; i < (1u << (W * depth)); ++i) {
        const uint32_t n = b[i];
        if (n == 0) continue;
        total += n;
        if (depth == 2)
          addKeyPath<W, W>(*node, Codec::combine(i >> W, i & ((1u << W) - 1)), n, trie_size);
        else if (depth == 1)
          addKeyPath<W>(*node, i, n, trie_size);
      }
      root.presence.set(slot);
      root.counts[slot] += total;
      rows_per_slot[slot] = total;
    }
    addSpecialsOfSlots<2>(rows_per_slot, counts);
  }

 private:
  HALVEX_NOINLINE uint32_t* open(uint32_t slot) {
    owned_[slot] = std::make_unique<uint32_t[]>(size_t{1} << (W * pathDepth<2>(slot)));
    return base_[slot] = owned_[slot].get();
  }

  std::unique_ptr<uint32_t[]> owned_[64];
  uint32_t* base_[64] = {};
};

// Below this many rows per key of a two-value slot the per-row insert is cheaper than the flat arrays.
inline constexpr int32_t kFlatMinRowsPerKey2D = 8;

// Creates the root (776 added to the trie size) and runs the row loop compiled for the two element types over
// the first `rows` rows.
template <class Codec>
std::unique_ptr<typename Codec::Root> fill2D(const QuenArray& dim1, const QuenArray& dim2, int32_t rows,
                                             uint64_t& trie_size, const std::unique_ptr<SpecialValueCounts>& counts,
                                             bool default_mode) {
  auto root = makeRootNode2D<typename Codec::Root::child_type>();
  trie_size += Codec::Root::kWeight;
  auto& r = *root;
  if constexpr (Codec::kFlatCounts) {
    if (counts && static_cast<uint64_t>(rows) * kFlatMinRowsPerKey2D >= (uint64_t{1} << (2 * Codec::kBits))) {
      FlatCounts2D<Codec> flat;
      dispatchTypes([&](auto p1, auto p2) { countBlocks2D<Codec>(p1, p2, rows, flat, default_mode); }, dim1, dim2);
      flat.build(r, trie_size, *counts);
      return root;
    }
  } else if (counts) {
    LeafFill2D<Codec> fill(r, trie_size);
    dispatchTypes([&](auto p1, auto p2) { countBlocks2D<Codec>(p1, p2, rows, fill, default_mode); }, dim1, dim2);
    fill.finish(*counts);
    return root;
  }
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
