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
#include "serdes/PayloadCursor.h"

namespace halvex::core::serdes {

using ::halvex::core::serdes::makeZeroNode;

// Logs a cursor's error on "halvex-core" under the site of the primitive it belongs to (that unit's file and line,
// the primitive's name).
void logPayloadError(PayloadError e, uint32_t detail);

// Runs read(cursor) from `position`, moves the position past what it consumed and logs its error.
template <class Read>
PayloadError readLogged(const std::vector<uint8_t>& buffer, size_t& position, Read&& read) {
  PayloadCursor cursor(buffer, position);
  const PayloadError e = read(cursor);
  position = cursor.position();
  logPayloadError(e, cursor.detail());
  return e;
}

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

// Reads one record into a new node; null (logged) when the input is truncated or breaks the presence/count
// invariant.
template <class NodeT>
std::unique_ptr<NodeT> readNodeRecord(const std::vector<uint8_t>& buffer, size_t& position) {
  auto node = makeZeroNode<NodeT>();
  if (isFatal(readLogged(buffer, position, [&node](PayloadCursor& c) { return c.readRecord(*node); }))) return nullptr;
  return node;
}

}  // namespace halvex::core::serdes
