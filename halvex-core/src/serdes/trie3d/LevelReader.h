#pragma once
// Level-by-level payload reading shared by the three- and four-dimensional tries.
//
// Below a 3-D/4-D root slot lie `depth` levels (the set bits of the slot's regular mask); the node at level
// `depth` ends the path and has no records below it.  One template walks any chain of node types:
//
//   readLevel<Node1024_h2>(buf, pos, 1, depth, true)      // 3DxP level 1 and its subtree down to `depth`
//   readTrieRoot<Root3DxP>(buf, pos, regularMask3D)       // root record, every subtree, end marker

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "serdes/Bits.h"
#include "serdes/EOF.h"
#include "serdes/NodeRecord.h"
#include "serdes/NodeTypes.h"
#include "serdes/trie1d/1DxF.h"

namespace halvex::core::serdes {

// Reads the record of a node at `level` and, unless it ends the path (`level == depth`) or `with_children` is
// false, the subtrees of its present slots in ascending order.  Null when any record cannot be read (the
// primitives log why); what was built is freed.
template <class NodeT>
std::unique_ptr<NodeT> readLevel(const std::vector<uint8_t>& buffer, size_t& position, int level, int depth,
                                 bool with_children) {
  if constexpr (std::is_same_v<NodeT, TrieNode16Level1>) {
    return ::deserializeTrieNode16Level1(buffer, position);
  } else {
    auto node = readNodeRecord<NodeT>(buffer, position);
    if (!node) return nullptr;
    if constexpr (NodeT::kHasChildren) {
      if (with_children && level != depth) {
        for (std::size_t i = 0; i < NodeT::kSlots; ++i) {
          if (!node->present(i)) continue;
          node->child[i] = readLevel<typename NodeT::child_type>(buffer, position, level + 1, depth, true);
          if (!node->child[i]) return nullptr;
        }
      }
    }
    return node;
  }
}

// Reads a 3-D/4-D root record, the subtree under every present slot whose regular mask is not 0, and the end
// marker.  Null when a record cannot be read or the end marker is missing or wrong; logs nothing of its own.
template <class RootT, class MaskFn>
std::unique_ptr<RootT> readTrieRoot(const std::vector<uint8_t>& buffer, size_t& position, MaskFn regular_mask) {
  auto root = readNodeRecord<RootT>(buffer, position);
  if (!root) return nullptr;
  for (std::size_t s = 0; s < RootT::kSlots; ++s) {
    if (!root->present(s)) continue;
    const int depth = popcount64(regular_mask(static_cast<uint32_t>(s)));
    if (depth == 0) continue;  // every value special: nothing below the slot
    root->child[s] = readLevel<typename RootT::child_type>(buffer, position, 1, depth, true);
    if (!root->child[s]) return nullptr;
  }
  if (!verifyEndOfFileMarker(buffer, position)) return nullptr;
  return root;
}

}  // namespace halvex::core::serdes
