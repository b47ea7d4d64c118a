/*
 * Merges the Node256 level of two 3DxF tries and leaves the TrieNode16 levels below to the
 * inherited mergeTrieNode16. For each index the callback either merges two children or moves node
 * 2's child into node 1, so node 1 collects the result.
 */
#include "trie3d/Merge3DxF.h"

#include <memory>

#include "NodeMerge.h"
#include "StrategyFactory.h"
#include "common/Logger.h"
#include "serdes/NodeAccess.h"

using ::halvex::core::serdes::resetTrieNode16;

namespace halvex::merge::dim3 {

void Merge3DxF::afterPatch() {
  HALVEX_LOG_INFO(mergeLogger(), "halvex::merge::dim3::Merge3DxF::merge",
                  "Serialized merged trie (all levels) successfully");
}

std::unique_ptr<Node256_h2> Merge3DxF::mergeNode3D_888_l0(std::unique_ptr<Node256_h2> node1,
                                                          std::unique_ptr<Node256_h2> node2) {
  constexpr const char* kFunc = "halvex::merge::dim3::Merge3DxF::mergeNode3D_888_l0";
  const auto log = mergeLogger();
  return mergeNodePair(
      std::move(node1), std::move(node2), {HALVEX_MERGE_HERE(kFunc), "Entering mergeNode3D_888_l0"},
      [&](std::size_t i, uint32_t, uint32_t, Node256_h2& n1, Node256_h2& n2) {
        HALVEX_LOG_INFO(log, kFunc, "Merging 3DxF l0 index {}", i);
        // Without a child in node 2 the slot of node 1 is already right, whether it is held or
        // empty.
        if (!n2.present(i)) return;
        if (n1.present(i)) {
          HALVEX_LOG_INFO(log, kFunc, "3DxF l0: merging children at index {}", i);
          // The merge finishes before resetTrieNode16 runs, so the slot receives the merged node
          // after its old child has been passed on. release() gives up the unique_ptr's ownership,
          // which the slot then takes.
          resetTrieNode16(n1.child[i], mergeTrieNode16(std::move(n1.child[i]), std::move(n2.child[i])).release());
        } else {
          HALVEX_LOG_INFO(log, kFunc, "3DxF l0: adopting child at index {}", i);
          // Releasing the pointer leaves node 2's slot empty, so the child does not end up with
          // two owners.
          resetTrieNode16(n1.child[i], n2.child[i].release());
        }
      });
}

std::unique_ptr<MergeStrategy> makeMerge3DxF() { return std::make_unique<Merge3DxF>(); }

}  // namespace halvex::merge::dim3
