#pragma once
// The 2DxP fill: a row is one increment at the end of its path (a leaf count, a level-one count, or a tally of
// its all-special slot), with missing nodes created and weighed into the trie size on the way. Presence bits,
// level-one and root counts and special-value counts are derived once at the end. Nodes are created for the
// same paths as by the per-row insert, so the trie and its size are the same.

#include <cstdint>

#include "common/Compiler.h"
#include "common/SpecialValueCounts.h"
#include "schema/SlotSpecials.h"
#include "schema/detail/BlockCount2D.h"
#include "schema/detail/LeafCountFill.h"
#include "serdes/NodeTypes.h"
#include "serdes/TriePath.h"

namespace halvex::core::schema::trie2d {

using ::halvex::core::serdes::pathDepth;
using ::halvex::core::serdes::createChild;

template <class Codec>
class LeafFill2D {
 public:
  using Root = typename Codec::Root;
  using Level1 = typename Root::child_type;
  static constexpr int W = Codec::kBits;
  static constexpr uint32_t kCode = (1u << W) - 1;

  LeafFill2D(Root& root, uint64_t& trie_size) : root_(root), trie_size_(trie_size) {}

  HALVEX_FORCEINLINE uint32_t* counter(const RowCode2D& row) {
    if (HALVEX_LIKELY(row.mask == 3)) {
      const auto key = static_cast<uint32_t>(Codec::combine(row.c1, row.c2));
      Level1& node = level1(row.slot);
      auto* leaf = node.child[key >> W].get();
      return &(leaf ? *leaf : createChild(node, key >> W, trie_size_)).counts[key & kCode];
    }
    if (row.mask == 0) return &tally_[row.slot];
    return &level1(row.slot).counts[(row.mask == 2 ? row.c1 : row.c2) & kCode];
  }

  void finish(SpecialValueCounts& counts) {
    uint32_t rows_per_slot[64];
    for (uint32_t slot = 0; slot < 64; ++slot) {
      uint32_t total = tally_[slot];
      if (auto* node = root_.child[slot].get())
        total += static_cast<uint32_t>(leafcount_detail::finish(*node, pathDepth<2>(slot)));
      rows_per_slot[slot] = total;
      if (total == 0) continue;
      root_.presence.set(slot);
      root_.counts[slot] += total;
    }
    addSpecialsOfSlots<2>(rows_per_slot, counts);
  }

 private:
  HALVEX_FORCEINLINE Level1& level1(uint32_t slot) {
    auto* node = root_.child[slot].get();
    return node ? *node : createChild(root_, slot, trie_size_);
  }

  Root& root_;
  uint64_t& trie_size_;
  uint32_t tally_[64] = {};
};

}  // namespace halvex::core::schema::trie2d
