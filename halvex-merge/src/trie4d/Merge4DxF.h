/*
 * Declares the 4DxF strategy, which defines mergers for its Node256 levels and reuses the base
 * class's for the TrieNode16 levels. Both sets must be visible under the name mergeNodes, because
 * the node type selects the merger.
 */
#pragma once
// 4DxF merge: 4096-slot root, then per regular value one Fast level: Node256, Node256, TrieNode16,
// TrieNode16Level1.

#include <cstddef>
#include <memory>

#include "StreamingMerge.h"

namespace halvex::merge::dim4 {

class Merge4DxF : public StreamingMerge<Merge4DxF, Root4DxF> {
 public:

  std::unique_ptr<Node256_h3> mergeNode4D_4x8_l0(std::unique_ptr<Node256_h3> node1, std::unique_ptr<Node256_h3> node2);
  std::unique_ptr<Node256_h2> mergeNode4D_4x8_l1(std::unique_ptr<Node256_h2> node1, std::unique_ptr<Node256_h2> node2);

 private:
  // Grants the CRTP base access to the private overloads and the hook.
  friend class StreamingMerge<Merge4DxF, Root4DxF>;
  std::unique_ptr<Node256_h3> mergeNodes(std::unique_ptr<Node256_h3> a, std::unique_ptr<Node256_h3> b) {
    return mergeNode4D_4x8_l0(std::move(a), std::move(b));
  }
  std::unique_ptr<Node256_h2> mergeNodes(std::unique_ptr<Node256_h2> a, std::unique_ptr<Node256_h2> b) {
    return mergeNode4D_4x8_l1(std::move(a), std::move(b));
  }
  using MergeStrategy::mergeNodes;
  void afterPatch();
};

}  // namespace halvex::merge::dim4
