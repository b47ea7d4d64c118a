#pragma once
// One node's byte form (presence words, then Count block), written and read once for every node type.

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "serdes/Bits.h"
#include "serdes/BooleanArray.h"
#include "serdes/Count.h"
#include "serdes/EOF.h"
#include "serdes/NodeTypes.h"

namespace halvex::core::serdes {

// Logs a malformed record (a present slot with count 0, or presence bits past the node's slots).
void logMalformedRecord(const char* what);

template <class NodeT>
void writeNodeRecord(const NodeT& node, std::vector<uint8_t>& out) {
  BooleanArray bits(static_cast<int>(NodeT::kWords));
  for (std::size_t i = 0; i < NodeT::kSlots; ++i)
    if (node.present(i)) bits.set(static_cast<int>(i), true);
  const auto words = serializeCompactBooleanArray(bits);
  out.insert(out.end(), words.begin(), words.end());
  const auto counts = serializeCounts(node.counts, NodeT::kSlots);
  out.insert(out.end(), counts.begin(), counts.end());
}

// The node's record and, depth first, the records of every child it holds.
template <class NodeT>
void writeSubtree(const NodeT& node, std::vector<uint8_t>& out) {
  writeNodeRecord(node, out);
  if constexpr (NodeT::kHasChildren) {
    for (std::size_t i = 0; i < NodeT::kSlots; ++i)
      if (node.present(i) && node.child[i]) writeSubtree(*node.child[i], out);
  }
}

// Reads one record into a new node; null when the input is truncated or breaks the presence/count invariant.
template <class NodeT>
std::unique_ptr<NodeT> readNodeRecord(const std::vector<uint8_t>& buffer, size_t& position) {
  uint64_t words[NodeT::kWords];
  if (!deserializeCompactBooleanArray(buffer, position, NodeT::kWords, words)) return nullptr;
  // Slots past N (a 32-slot node's upper word bits) would take counts that belong to no slot.
  if constexpr (NodeT::kSlots % 64 != 0) {
    if (words[NodeT::kWords - 1] >> (NodeT::kSlots % 64)) {
      logMalformedRecord("Presence bits set beyond the node's slots.");
      return nullptr;
    }
  }
  size_t present = 0;
  for (uint64_t w : words) present += static_cast<size_t>(popcount64(w));
  auto node = makeZeroNode<NodeT>();
  // Counts land in the node's own array first, then move to their slots (slot order >= value order).
  uint32_t* values = node->counts;
  // A node without present slots needs no values: a missing count block is left to the end-marker check.
  if (!deserializeCounts(buffer, position, present, values) && present > 0) return nullptr;
  // From the highest slot down every value still to place sits below the slot being written, so the
  // counts move to their slots in place; absent slots get 0. No data-dependent branches.
  size_t v = present;
  uint32_t zero_present = 0;
  for (size_t i = NodeT::kSlots; i-- > 0;) {
    const uint32_t bit = static_cast<uint32_t>((words[i >> 6] >> (i & 63)) & 1u);
    v -= bit;
    const uint32_t c = bit ? values[v] : 0u;
    zero_present |= bit & static_cast<uint32_t>(c == 0);
    node->counts[i] = c;
  }
  if (zero_present) {
    logMalformedRecord("Present slot with zero count in node record.");
    return nullptr;
  }
  if constexpr (NodeT::kHasPresence) std::copy(words, words + NodeT::kWords, node->presence.words);
  return node;
}

}  // namespace halvex::core::serdes
