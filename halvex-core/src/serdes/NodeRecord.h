#pragma once
// One node's byte form (presence words, then Count block), written and read once for every node type.

#include <cstddef>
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
  const auto words = deserializeCompactBooleanArray(buffer, position, NodeT::kWords);
  if (words.empty()) return nullptr;
  // Slots past N (a 32-slot node's upper word bits) would take counts that belong to no slot.
  if constexpr (NodeT::kSlots % 64 != 0) {
    if (words.back() >> (NodeT::kSlots % 64)) {
      logMalformedRecord("Presence bits set beyond the node's slots.");
      return nullptr;
    }
  }
  auto node = makeZeroNode<NodeT>();
  const BooleanArray bits(std::vector<uint64_t>(words.begin(), words.end()));
  const uint64_t present = bits.count();
  const auto values = deserializeCounts(buffer, position, present);
  if (values.size() < present) return nullptr;
  std::size_t v = 0;
  for (std::size_t w = 0; w < NodeT::kWords; ++w) {
    uint64_t word = words[w];
    while (word) {
      const std::size_t i = w * 64 + static_cast<std::size_t>(ctz64(word));
      word &= word - 1;
      const uint32_t c = values[v++];
      if (c == 0) {
        logMalformedRecord("Present slot with zero count in node record.");
        return nullptr;
      }
      if constexpr (NodeT::kHasPresence) node->presence.set(i);
      node->counts[i] = c;
    }
  }
  return node;
}

}  // namespace halvex::core::serdes
