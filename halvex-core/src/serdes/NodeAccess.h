#pragma once
// Node helpers shared by the generators and the consumers of a trie: a zero-filled Node1024, the presence test
// of a 1024-slot node, and a TrieNode16 holder taking over a node.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "serdes/NodeTypes.h"

namespace halvex::core::serdes {

template <class Child = CountLeaf1024>
inline std::unique_ptr<Node1024<Child>> makeNode1024() {
  return makeZeroNode<Node1024<Child>>();
}

// Presence bit of a Node1024 or Leaf1024; std::out_of_range above slot 1023.
template <class NodeT>
inline bool testPresent1024(const NodeT& node, uint64_t position) {
  static_assert(NodeT::kSlots == 1024 && NodeT::kHasPresence, "a 1024-slot node with a presence set");
  if (position > 1023) throw std::out_of_range("invalid bitset position");
  return node.present(static_cast<std::size_t>(position));
}

// `holder` takes `node`; the node it held before (if any) is freed with its leaves.
inline void resetTrieNode16(std::unique_ptr<TrieNode16>& holder, TrieNode16* node) { holder.reset(node); }

}  // namespace halvex::core::serdes
