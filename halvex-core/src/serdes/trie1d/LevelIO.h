#pragma once
// Steps shared by the payload writers and the one-dimensional readers.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/Logger.h"
#include "serdes/EOF.h"
#include "serdes/NodeRecord.h"

namespace halvex::core::serdes {

// The node's record alone, or with every child it holds (depth first).
template <class NodeT>
void writeLevel(const NodeT& node, std::vector<uint8_t>& out, bool with_children) {
  if (with_children)
    writeSubtree(node, out);
  else
    writeNodeRecord(node, out);
}

// A root writer: the whole trie and the end marker, or the root record alone.
template <class RootT>
void writeRootPayload(const RootT& root, std::vector<uint8_t>& out, bool with_children) {
  writeLevel(root, out, with_children);
  if (with_children) appendEndOfFileMarker(out);
}

// Reads the child of every present slot in ascending order. The position is tested before each child;
// an underflow or a child that cannot be read is logged under `func` and ends the read (false).
template <class NodeT, class ReadChild>
bool readChildren1D(NodeT& node, const std::vector<uint8_t>& buffer, size_t& position, const char* func,
                    ReadChild&& read_child) {
  using halvex::core::common::coreLogger;
  for (std::size_t s = 0; s < NodeT::kSlots; ++s) {
    if (!node.present(s)) continue;
    if (position >= buffer.size()) {
      HALVEX_LOG_ERROR(coreLogger(), func, "Buffer underflow when attempting to deserialize children.");
      return false;
    }
    auto child = read_child(buffer, position);
    if (!child) {
      HALVEX_LOG_ERROR(coreLogger(), func, "Deserialization of child node failed at index {}", s);
      return false;
    }
    node.child[s] = std::move(child);
  }
  return true;
}

}  // namespace halvex::core::serdes
