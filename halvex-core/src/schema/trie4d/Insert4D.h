#pragma once
// Insert of one classified row into a 4DxP or 4DxF trie: the root slot, then one level per regular dimension,
// each indexed by W bits of the key taken from the top of its W * depth bits.

#include <cstdint>
#include <stdexcept>

#include "schema/SizeStop.h"
#include "schema/detail/NodeOps.h"
#include "serdes/Bits.h"
#include "serdes/NodeTypes.h"

namespace halvex::core::schema::trie4d {

using ::halvex::core::serdes::createChild;
using ::halvex::core::serdes::bumpSlot;

// Logs "Root is null." under `site` for a null root; std::out_of_range "invalid bitset position" for a slot
// above 4095, and, with kWholeSingleKey, for a one-value key of W bits or more (after the root slot and the
// level-1 node are counted). A mask above 15 counts the root slot only. A child exists when its pointer is set;
// presence bits are set on their own, so a row never follows a child that is missing.
template <int W, bool kWholeSingleKey, class Root>
void insertTrie4D(Root* root, uint64_t key, uint32_t slot, uint32_t mask, uint64_t* trieSize,
                  const common::SourceLoc& site) {
  if (root == nullptr) {
    logNullRoot(site);
    return;
  }
  if (slot > 4095) throw std::out_of_range("invalid bitset position");
  bumpSlot(*root, slot);
  if (mask == 0 || mask > 15) return;
  auto* child = root->child[slot].get();
  auto& level1 = child ? *child : createChild(*root, slot, *trieSize);
  switch (kSetBits<4>.of[mask]) {  // levels below the slot
    case 1:
      if (kWholeSingleKey && key >> W) throw std::out_of_range("invalid bitset position");
      countKeyPath<W>(level1, key, *trieSize);
      break;
    case 2: countKeyPath<W, W>(level1, key, *trieSize); break;
    case 3: countKeyPath<W, W, W>(level1, key, *trieSize); break;
    default: countKeyPath<W, W, W, W>(level1, key, *trieSize); break;
  }
}

}  // namespace halvex::core::schema::trie4d
