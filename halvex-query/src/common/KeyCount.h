#pragma once
// The count of one key in a one-dimensional trie, read at its leaf.

#include <cstddef>
#include <cstdint>

#include "serdes/NodeTypes.h"

namespace halvex::query::common {

// Follows the key down from `node`: the first level takes the top W bits, each following level the next width of
// Rest, and the last level's count is the answer. A slot that is not present, or present without its child,
// counts 0.
template <int W, int... Rest, class NodeT>
uint32_t leafCount(const NodeT& node, uint64_t key) {
  constexpr int kBelow = (0 + ... + Rest);
  const auto slot = static_cast<std::size_t>((key >> kBelow) & ((uint64_t{1} << W) - 1));
  if constexpr (sizeof...(Rest) == 0) {
    return node.counts[slot];
  } else {
    if (!node.present(slot)) return 0;
    const auto* child = node.child[slot].get();
    return child ? leafCount<Rest...>(*child, key) : 0;
  }
}

inline uint32_t keyCount(const TrieNode13& root, uint64_t key) { return leafCount<8, 5>(root, key); }
inline uint32_t keyCount(const TrieNode16& root, uint64_t key) { return leafCount<8, 8>(root, key); }
inline uint32_t keyCount(const TrieNode20& root, uint64_t key) { return leafCount<8, 6, 6>(root, key); }

}  // namespace halvex::query::common
