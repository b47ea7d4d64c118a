#pragma once
// The frame of every node merger: its first line, the null cases, then the slot-by-slot sum.
//
//   return mergeNodePair(std::move(node1), std::move(node2),
//                        {HALVEX_MERGE_HERE(kFunc), "Entering mergeTrieNode13Level1", true},
//                        [&](std::size_t i, uint32_t a, uint32_t b) { /* per-slot line */ });
//
// Lines are logged at the merger's own source location. A per-slot step taking (i, count1, count2, node1, node2)
// also sees both nodes (the child step of a branch merger).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "MergeStrategy.h"
#include "SlotSum.h"
#include "common/Logger.h"

#define HALVEX_MERGE_HERE(func) HALVEX_LOG_SITE(func)

namespace halvex::merge {

struct MergerLines {
  core::common::SourceLoc where;
  const char* entering = nullptr;  // first line; none when null
  bool null_lines = false;         // "node1 is nullptr, returning node2" and its mirror
};

template <class NodeT, class PerSlot>
std::unique_ptr<NodeT> mergeNodePair(std::unique_ptr<NodeT> node1, std::unique_ptr<NodeT> node2,
                                     const MergerLines& lines, PerSlot&& per_slot) {
  const auto log = mergeLogger();
  const auto info = [&](const char* text) {
    core::common::logAt(log, core::common::LogLevel::info, lines.where, text);
  };
  if (lines.entering) info(lines.entering);
  if (!node1) {
    if (lines.null_lines) info("node1 is nullptr, returning node2");
    return node2;
  }
  if (!node2) {
    if (lines.null_lines) info("node2 is nullptr, returning node1");
    return node1;
  }
  if constexpr (std::is_invocable_v<PerSlot&, std::size_t, uint32_t, uint32_t, NodeT&, NodeT&>) {
    // A branch merger's child step sees both nodes.
    NodeT& n1 = *node1;
    NodeT& n2 = *node2;
    sumInto(n1, n2, [&](std::size_t i, uint32_t a, uint32_t b) { per_slot(i, a, b, n1, n2); });
  } else {
    sumInto(*node1, *node2, per_slot);
  }
  return node1;
}

template <class NodeT>
std::unique_ptr<NodeT> mergeNodePair(std::unique_ptr<NodeT> node1, std::unique_ptr<NodeT> node2,
                                     const MergerLines& lines) {
  return mergeNodePair(std::move(node1), std::move(node2), lines, [](std::size_t, uint32_t, uint32_t) {});
}

}  // namespace halvex::merge
