#pragma once
// Reading steps shared by the two-dimensional payloads.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "common/Logger.h"
#include "common/ValueCodec.h"
#include "serdes/EOF.h"
#include "serdes/NodeRecord.h"

namespace halvex::core::serdes {

// Reads the child of every present slot in ascending order; false, without a log line of its own, as soon as
// one cannot be read (the primitive has logged why).
template <class NodeT, class ReadChild>
bool readChildren2D(NodeT& node, const std::vector<uint8_t>& buffer, size_t& position, ReadChild&& read_child) {
  for (std::size_t i = 0; i < NodeT::kSlots; ++i) {
    if (!node.present(i)) continue;
    auto child = read_child(buffer, position);
    if (!child) return false;
    node.child[i] = std::move(child);
  }
  return true;
}

// Reads a RootNode2D record and, for each present slot with a regular value, its level-1 subtree through
// `read_child(buffer, position, mask)`. A node that cannot be read gives a null root; a missing or wrong end
// marker is logged under `func` and the root is kept.
template <class RootT, class ReadChild>
std::unique_ptr<RootT> readRoot2D(const std::vector<uint8_t>& buffer, size_t& position, const char* func,
                                  ReadChild&& read_child) {
  auto root = readNodeRecord<RootT>(buffer, position);
  if (!root) return nullptr;
  for (std::size_t s = 0; s < RootT::kSlots; ++s) {
    if (!root->present(s)) continue;
    const unsigned mask = regularMask2D(static_cast<uint32_t>(s));
    if (mask == 0) continue;  // both values special: nothing below the slot
    auto child = read_child(buffer, position, mask);
    if (!child) return nullptr;
    root->child[s] = std::move(child);
  }
  if (!verifyEndOfFileMarker(buffer, position))
    HALVEX_LOG_ERROR(halvex::core::common::coreLogger(), func, "End of file marker not found");
  return root;
}

}  // namespace halvex::core::serdes
