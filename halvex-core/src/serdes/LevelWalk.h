#pragma once
// The one payload reader of every public configuration: a depth-driven walk from a node down to the level
// where its path ends, with a policy for what a configuration logs and how it treats the end marker.
//
// In one dimension every path runs down the whole chain of node types. In two to four dimensions the root slot
// decides: its path has one level per regular value (pathDepth), and a slot whose values are all special has
// nothing below it. Errors of the records and of the end marker are logged on "halvex-core" by logPayloadError,
// under the sites of the primitives (deserializeCounts, ...) as they log them; the lines of a configuration's
// own readers carry the sites its unit puts in its policy.
//
//   constexpr SourceLoc kReadSite = HALVEX_LOG_SITE("deserialize_2DxF");
//   constexpr PayloadPolicy kPolicy{EndMarkerLog::kNotFound, &kReadSite, {nullptr, nullptr}};
//   readPayloadTree<2, Root2DxF>(buffer, position, kPolicy);                   // root, subtrees, end marker
//   readLevelTree<2, TrieNode16>(buffer, position, kPolicy, 1, depth, true);   // one level and below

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
  kRepeated,  // the same, logged once more under the reader's site
  kNotFound,  // "End of file marker not found" under the reader's site (the two-dimensional readers keep the root)
};

// What a configuration logs itself, under sites made in its own unit (static: they outlive every read).
struct PayloadPolicy {
  EndMarkerLog end;
  const common::SourceLoc* root;          // the root reader, for the end-marker line (unused with kQuiet)
  const common::SourceLoc* child_log[2];  // readers of levels 0 and 1 that log a failed child; nullptr: silent
};

// Three and four dimensions: failures are logged by the records alone; a missing end marker gives no root.
inline constexpr PayloadPolicy kSilentPolicy{EndMarkerLog::kQuiet, nullptr, {nullptr, nullptr}};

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
    const common::SourceLoc* child_site = level < 2 ? policy.child_log[level] : nullptr;
    for (std::size_t s = 0; s < NodeT::kSlots; ++s) {
      if (!node->present(s)) continue;
      int child_last = last;
      if constexpr (Dims > 1) {
        if (level == 0) {
          child_last = pathDepth<Dims>(static_cast<uint32_t>(s));
          if (child_last == 0) continue;  // every value special: nothing below the slot
        }
      }
      if (child_site && cursor.atEnd()) {
        cursor.noteFault(PayloadError::kPresenceTruncated, cursor.position());
        common::logAt(common::coreLogger(), common::LogLevel::err, *child_site,
                      "Buffer underflow when attempting to deserialize children.");
        return nullptr;
      }
      auto child = readTree<Dims, typename NodeT::child_type>(cursor, pool, policy, level + 1, child_last, true);
      if (!child) {
        if (child_site)
          common::logAt(common::coreLogger(), common::LogLevel::err, *child_site,
                        "Deserialization of child node failed at index {}", s);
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
      common::logAt(common::coreLogger(), common::LogLevel::err, *policy.root,
                    "NODE DESERIALIZATION ERROR : End marker not found at expected position.");
    if (policy.end == EndMarkerLog::kNotFound)
      common::logAt(common::coreLogger(), common::LogLevel::err, *policy.root, "End of file marker not found");
    if (!endMarkerRequired(Dims)) return root;
  }
  if (fault) *fault = cursor.fault();
  return nullptr;
}

}  // namespace halvex::core::serdes
