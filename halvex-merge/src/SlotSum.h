#pragma once
// Slot-by-slot sums of two nodes of one type, taken in 64 bits; a sum that does not fit a uint32 count is
// refused (std::runtime_error "Merged count exceeds 32 bits in <counter>") instead of wrapping.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace halvex::merge {

// Logs "Merged count exceeds 32 bits in <counter>: <sum>" on "halvex-merge" under `where` and throws
// std::runtime_error "Merged count exceeds 32 bits in <counter>".
[[noreturn]] void countOverflow(const char* where, const std::string& counter, uint64_t sum);

// A slot sum of sumInto that does not fit; the caller, which knows where the node lies, names the counter.
struct SlotOverflow : std::runtime_error {
  SlotOverflow(std::size_t slot_index, uint64_t total)
      : std::runtime_error("Merged count exceeds 32 bits in slot " + std::to_string(slot_index)),
        slot(slot_index),
        sum(total) {}
  std::size_t slot;
  uint64_t sum;
};

// The counter of `slot` in a node at `level` (1 = below the root) of a path of `depth` levels under root slot
// `root_slot`; `path` holds the slot indexes from the top, `slot` last. A slot at the path's end is a bin.
std::string slotCounterName(int dims, int level, int depth, std::size_t root_slot, uint64_t path, std::size_t slot);

inline uint32_t checkedSum(uint32_t a, uint32_t b, const char* where, const char* counter) {
  const uint64_t s = uint64_t{a} + b;
  if (s > UINT32_MAX) countOverflow(where, counter, s);
  return static_cast<uint32_t>(s);
}

// node1 += node2 slot by slot, presence sets united. `before(i, count1, count2)` runs for every slot before its
// addition (the mergers' per-slot lines). A sum above 32 bits throws SlotOverflow (not logged).
template <class NodeT, class Before>
void sumInto(NodeT& node1, const NodeT& node2, Before&& before) {
  for (std::size_t i = 0; i < NodeT::kSlots; ++i) {
    before(i, node1.counts[i], node2.counts[i]);
    const uint64_t sum = uint64_t{node1.counts[i]} + node2.counts[i];
    if (sum > UINT32_MAX) throw SlotOverflow(i, sum);
    node1.counts[i] = static_cast<uint32_t>(sum);
  }
  if constexpr (NodeT::kHasPresence) {
    for (std::size_t w = 0; w < NodeT::kWords; ++w) node1.presence.words[w] |= node2.presence.words[w];
  }
}

template <class NodeT>
void sumInto(NodeT& node1, const NodeT& node2) {
  sumInto(node1, node2, [](std::size_t, uint32_t, uint32_t) {});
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
