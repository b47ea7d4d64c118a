#pragma once
// The one payload reader of every public configuration: a depth-driven walk from a node down to the level
// where its path ends, with a policy for what a configuration logs and how it treats the end marker.
//
// In one dimension every path runs down the whole chain of node types. In two to four dimensions the root slot
// decides: its path has one level per regular value (pathDepth), and a slot whose values are all special has
// nothing below it. Errors of the records are logged on "halvex-core" by logPayloadError, as the primitives
// (readNodeRecord, deserializeCounts, ...) log them.
//
//   readPayloadTree<3, Root3DxP>(buffer, position, kPolicy3D);             // root, subtrees, end marker
//   readLevelTree<3, Node1024_h1>(buffer, position, kPolicy3D, 2, depth, true);   // one level and below

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "common/Logger.h"
#include "serdes/NodeMemory.h"
#include "serdes/NodeRecord.h"
#include "serdes/PayloadCursor.h"
#include "serdes/TriePath.h"

namespace halvex::core::serdes {

using ::halvex::core::serdes::pathDepth;
using ::halvex::core::serdes::chainLevels;

// How a missing or wrong end marker is logged; whether the root is kept is endMarkerRequired's (PayloadCursor.h).
enum class EndMarkerLog : uint8_t {
  kQuiet,     // the marker's own line only (the root is not kept)
  kRepeated,  // the same, logged once more under the reader's name
  kNotFound,  // "End of file marker not found" under the reader's name (the two-dimensional readers keep the root)
};

struct PayloadPolicy {
  EndMarkerLog end;
  const char* name;           // the root reader, for the end-marker line
  const char* child_log[2];   // readers of levels 0 and 1 that log a child they could not read; nullptr: silent
};

// Three and four dimensions: failures are logged by the records alone; a missing end marker gives no root.
inline constexpr PayloadPolicy kSilentPolicy{EndMarkerLog::kQuiet, "", {nullptr, nullptr}};

// Reads the node at `level` (0 = root) and, with `with_children` and unless the path ends here (`level ==
// last`), the subtree of each present slot in ascending order. Below a two- to four-dimensional root each slot
// sets its own last level. Null when a record cannot be read; what was built is freed.
template <int Dims, class NodeT>
std::unique_ptr<NodeT> readTree(PayloadCursor& cursor, NodePool& pool, const PayloadPolicy& policy, int level,
                                int last, bool with_children) {
  auto node = pool.make<NodeT>();
  const PayloadError e = cursor.readRecord(*node, pool.zeroFilled());
  if (e != PayloadError::kNone) logPayloadError(e, cursor.detail());
  if (isFatal(e)) return nullptr;
  if constexpr (NodeT::kHasChildren) {
    if (!with_children || level == last) return node;
    const char* log_name = level < 2 ? policy.child_log[level] : nullptr;
    for (std::size_t s = 0; s < NodeT::kSlots; ++s) {
      if (!node->present(s)) continue;
      int child_last = last;
      if constexpr (Dims > 1) {
        if (level == 0) {
          child_last = pathDepth<Dims>(static_cast<uint32_t>(s));
          if (child_last == 0) continue;  // every value special: nothing below the slot
        }
      }
      if (log_name && cursor.atEnd()) {
        cursor.noteFault(PayloadError::kPresenceTruncated, cursor.position());
        HALVEX_LOG_ERROR(common::coreLogger(), log_name, "Buffer underflow when attempting to deserialize children.");
        return nullptr;
      }
      auto child = readTree<Dims, typename NodeT::child_type>(cursor, pool, policy, level + 1, child_last, true);
      if (!child) {
        if (log_name)
          HALVEX_LOG_ERROR(common::coreLogger(), log_name, "Deserialization of child node failed at index {}", s);
        return nullptr;
      }
      node->child[s] = std::move(child);
    }
  }
  return node;
}

// readTree from `position`, which moves past what was read.
template <int Dims, class NodeT>
std::unique_ptr<NodeT> readLevelTree(const std::vector<uint8_t>& buffer, size_t& position,
                                     const PayloadPolicy& policy, int level, int last, bool with_children) {
  PayloadCursor cursor(buffer, position);
  NodePool pool;
  auto node = readTree<Dims, NodeT>(cursor, pool, policy, level, last, with_children);
  position = cursor.position();
  return node;
}

// A whole payload: the root, every subtree, then the end marker as endMarkerRequired says, logged as the policy
// says. On a null root `fault` (when given) receives the first fatal error.
template <int Dims, class Root>
std::unique_ptr<Root> readPayloadTree(const std::vector<uint8_t>& buffer, size_t& position,
                                      const PayloadPolicy& policy, PayloadFault* fault = nullptr) {
  PayloadCursor cursor(buffer, position);
  NodePool pool;
  auto root = readTree<Dims, Root>(cursor, pool, policy, 0, Dims == 1 ? chainLevels<Root>() - 1 : -1, true);
  position = cursor.position();
  if (root) {
    const PayloadError e = cursor.readEndMarker();
    position = cursor.position();
    if (e == PayloadError::kNone) return root;
    logPayloadError(e, cursor.detail());
    if (policy.end == EndMarkerLog::kRepeated)
      HALVEX_LOG_ERROR(common::coreLogger(), policy.name,
                       "NODE DESERIALIZATION ERROR : End marker not found at expected position.");
    if (policy.end == EndMarkerLog::kNotFound)
      HALVEX_LOG_ERROR(common::coreLogger(), policy.name, "End of file marker not found");
    if (!endMarkerRequired(Dims)) return root;
  }
  if (fault) *fault = cursor.fault();
  return nullptr;
}

}  // namespace halvex::core::serdes
