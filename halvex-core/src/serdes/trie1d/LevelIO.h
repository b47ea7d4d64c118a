#pragma once
// Steps shared by the payload writers.

#include <cstddef>
#include <cstdint>
#include <vector>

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

}  // namespace halvex::core::serdes
