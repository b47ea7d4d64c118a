#pragma once
// Slot-by-slot sums of two nodes of one type, taken in 64 bits; a sum that does not fit a uint32 count is
// refused (std::runtime_error "Merged count exceeds 32 bits") instead of wrapping.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace halvex::merge {

// Logs on "halvex-merge" and throws std::runtime_error "Merged count exceeds 32 bits".
[[noreturn]] void countOverflow(const char* where, uint64_t sum);

inline uint32_t checkedSum(uint32_t a, uint32_t b, const char* where) {
  const uint64_t s = uint64_t{a} + b;
  if (s > UINT32_MAX) countOverflow(where, s);
  return static_cast<uint32_t>(s);
}

// node1 += node2 slot by slot, presence sets united. `before(i, count1, count2)` runs for every slot before its
// addition (the mergers' per-slot lines).
template <class NodeT, class Before>
void sumInto(NodeT& node1, const NodeT& node2, const char* where, Before&& before) {
  for (std::size_t i = 0; i < NodeT::kSlots; ++i) {
    before(i, node1.counts[i], node2.counts[i]);
    node1.counts[i] = checkedSum(node1.counts[i], node2.counts[i], where);
  }
  if constexpr (NodeT::kHasPresence) {
    for (std::size_t w = 0; w < NodeT::kWords; ++w) node1.presence.words[w] |= node2.presence.words[w];
  }
}

template <class NodeT>
void sumInto(NodeT& node1, const NodeT& node2, const char* where) {
  sumInto(node1, node2, where, [](std::size_t, uint32_t, uint32_t) {});
}

// The child step of a branch-node merger at slot i: children held by both are merged with `merge_children`,
// a child held only by node 2 is adopted (`adopt(i)` runs first). The streaming walk reads nodes without
// children, so it only ever meets empty child pointers here.
template <class NodeT, class MergeChildren, class Adopt>
void mergeChildAt(NodeT& node1, NodeT& node2, std::size_t i, bool held1, MergeChildren&& merge_children,
                  Adopt&& adopt) {
  if (held1) {
    node1.child[i] = merge_children(std::move(node1.child[i]), std::move(node2.child[i]));
  } else {
    adopt(i);
    node1.child[i] = std::move(node2.child[i]);
  }
}

}  // namespace halvex::merge
