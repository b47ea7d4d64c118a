#pragma once
// Classify, count and insert of the three-dimensional fills, written once for 3DxP and 3DxF.
//
// A configuration is its row's codec (RowCodec): Root, kBits (10 Precise, 8 Fast), kTopBits, chunk, combine.

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "common/BitCodec.h"
#include "common/QuenArray.h"
#include "common/SpecialValueCounts.h"
#include "common/ValueCodec.h"
#include "schema/SizeStop.h"
#include "schema/detail/LeafCountFill.h"
#include "schema/detail/RowCodec.h"
#include "schema/trie3d/RowLoop3D.h"
#include "serdes/Bits.h"
#include "serdes/NodeTypes.h"

namespace halvex::core::schema::trie3d {

using ::halvex::core::serdes::bumpSlot;
using ::halvex::core::serdes::makeZeroNode;
using ::halvex::core::serdes::childAt;

using Codec3DxF = RowCodec<0x20>;
using Codec3DxP = RowCodec<0x21>;

// Inserts one row: root slot `slot` (0..511), regular mask `mask`, `key` of the regular values' codes; the
// levels take the key's codes from the top. std::out_of_range for a slot above 511 or a one-value key wider
// than a code.
template <class Codec>
void insertTrie3D(typename Codec::Root* root, uint32_t key, uint32_t slot, uint32_t mask, uint64_t* trieSize,
                  const common::SourceLoc& site) {
  constexpr int W = Codec::kBits;
  constexpr uint32_t kCode = (1u << W) - 1;
  if (root == nullptr) {
    logNullRoot(site);
    return;
  }
  if (slot > 511) throw std::out_of_range("invalid bitset position");
  bumpSlot(*root, slot);
  const int depth = kSetBits<3>.of[mask & 7];  // levels below the slot
  if (depth == 0) return;
  auto& level1 = childAt(*root, slot, *trieSize);
  if (depth == 1) {
    if (key > kCode) throw std::out_of_range("invalid bitset position");
    bumpSlot(level1, key);
    return;
  }
  const uint32_t a = (key >> (depth == 2 ? W : 2 * W)) & kCode;
  auto& level2 = childAt(level1, a, *trieSize);
  bumpSlot(level1, a);
  if (depth == 2) {
    bumpSlot(level2, key & kCode);
    return;
  }
  const uint32_t b = (key >> W) & kCode;
  auto& level3 = childAt(level2, b, *trieSize);
  bumpSlot(level2, b);
  bumpSlot(level3, key & kCode);
}

// What every row of one fill shares.
template <class Codec>
struct Fill3D {
  typename Codec::Root* root;
  uint64_t* trie_size;
  const std::unique_ptr<SpecialValueCounts>* counts;
  bool default_mode;
  const common::SourceLoc* insert_site;
};

// Classifies, counts and inserts one converted row. The regular mask comes from the classes in the root slot,
// so every row of a slot has the depth that readers derive from it.
template <class Codec>
void insertRow3D(const Fill3D<Codec>& fill, double v1, double v2, double v3) {
  const uint64_t b1 = doubleToBits(v1), b2 = doubleToBits(v2), b3 = doubleToBits(v3);
  const TLEValue t1 = encodeTLE(b1), t2 = encodeTLE(b2), t3 = encodeTLE(b3);
  const uint32_t c1 = Codec::chunk(b1, fill.default_mode);
  const uint32_t c2 = Codec::chunk(b2, fill.default_mode);
  const uint32_t c3 = Codec::chunk(b3, fill.default_mode);
  countSpecialTLE(t1, *fill.counts);
  countSpecialTLE(t2, *fill.counts);
  countSpecialTLE(t3, *fill.counts);
  const uint32_t slot = t1.cls() << 6 | t2.cls() << 3 | t3.cls();
  const uint32_t mask = regularMask3D(slot);
  uint32_t key = 0;
  switch (mask) {
    case 1: key = c3; break;
    case 2: key = c2; break;
    case 3: key = static_cast<uint32_t>(Codec::combine(c2, c3)); break;
    case 4: key = c1; break;
    case 5: key = static_cast<uint32_t>(Codec::combine(c1, c3)); break;
    case 6: key = static_cast<uint32_t>(Codec::combine(c1, c2)); break;
    case 7: key = static_cast<uint32_t>(Codec::combine(c1, c2, c3)); break;
    default: break;
  }
  insertTrie3D<Codec>(fill.root, key, slot, mask, fill.trie_size, *fill.insert_site);
}

// The fill: checks the lengths before anything exists, creates the root and runs the row loop compiled for the
// three element types (LeafCountFill: the same trie, trie size after every row, size stop and counts as
// inserting each row with insertTrie3D).
template <class Codec>
std::unique_ptr<typename Codec::Root>& fill3D(std::unique_ptr<typename Codec::Root>& root, const QuenArray& dim1,
                                              const QuenArray& dim2, const QuenArray& dim3, uint64_t& trieSize,
                                              std::unique_ptr<SpecialValueCounts>& specialCounts, bool default_mode,
                                              const common::SourceLoc& row_loop,
                                              const common::SourceLoc& insert_site) {
  using Root = typename Codec::Root;
  if (dim1.length != dim2.length || dim1.length != dim3.length)
    throw std::invalid_argument("Dimensions must be of equal length");
  root = makeZeroNode<Root>();
  trieSize += Root::kWeight;
  if (!specialCounts) {  // nothing to count into: the per-row insert, which counts nothing either
    const Fill3D<Codec> fill{root.get(), &trieSize, &specialCounts, default_mode, &insert_site};
    dispatchRows3D(row_loop, dim1, dim2, dim3, trieSize,
                   [&fill](double v1, double v2, double v3) { insertRow3D(fill, v1, v2, v3); });
    return root;
  }
  LeafCountFill<Codec, 3> fill(*root, trieSize);
  dispatchTypes(
      [&](auto p1, auto p2, auto p3) {
        countRows<true>(row_loop, fill, trieSize, dim1.length, default_mode, p1, p2, p3);
      },
      dim1, dim2, dim3);
  fill.finish(*specialCounts);
  return root;
}

}  // namespace halvex::core::schema::trie3d
