#pragma once
// Hand-built tries for tests and fuzz seeds: count rows along explicit slot paths.
//
//   auto root = makeZeroNode<Root3DxP>();
//   addPath(*root, {slotForMask<3>(0b011), 600, 17});   // root slot, then one slot per level

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "serdes/NodeTypes.h"

namespace payload_test {

using ::halvex::core::serdes::bumpSlot;
using ::halvex::core::serdes::childAt;

// Counts one row along `path`: path[0] is the slot of `node`, path[1] that of its child, and so on.
template <class NodeT>
void addPath(NodeT& node, const std::vector<std::size_t>& path, std::size_t at = 0) {
  bumpSlot(node, path[at]);
  if constexpr (NodeT::kHasChildren) {
    if (at + 1 < path.size()) {
      uint64_t trie_size = 0;
      addPath(childAt(node, path[at], trie_size), path, at + 1);
    }
  }
}

// Sets the counts along `path` (added before) from level `from` down to `value`.
template <class NodeT>
void setCounts(NodeT& node, const std::vector<std::size_t>& path, std::size_t from, uint32_t value,
               std::size_t at = 0) {
  if (at >= from) node.counts[path[at]] = value;
  if constexpr (NodeT::kHasChildren) {
    if (at + 1 < path.size()) setCounts(*node.child[path[at]], path, from, value, at + 1);
  }
}

// Classes 0..7 per dimension (dimension 1 first) -> root slot of a 2-4-D trie.
template <std::size_t D>
std::size_t rootSlot(const std::array<unsigned, D>& classes) {
  std::size_t slot = 0;
  for (unsigned c : classes) slot = slot * 8 + c;
  return slot;
}

inline constexpr unsigned kRegularClass = 2;  // positive, at least one
inline constexpr unsigned kSpecialClass = 4;  // zero

// Root slot whose regular dimensions are those of `mask` (bit 0 = last dimension); every other value zero.
template <std::size_t D>
std::size_t slotForMask(uint32_t mask) {
  std::array<unsigned, D> classes{};
  for (std::size_t k = 0; k < D; ++k) classes[D - 1 - k] = ((mask >> k) & 1u) ? kRegularClass : kSpecialClass;
  return rootSlot<D>(classes);
}

}  // namespace payload_test
