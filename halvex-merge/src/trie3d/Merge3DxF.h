#pragma once
// 3DxF merge: 512-slot root, then per regular value one Fast level: Node256, TrieNode16, TrieNode16Level1.

#include <cstddef>
#include <memory>

#include "StreamingMerge.h"

namespace halvex::merge::dim3 {

class Merge3DxF : public StreamingMerge<Merge3DxF, Root3DxF> {
 public:

  std::unique_ptr<Node256_h2> mergeNode3D_888_l0(std::unique_ptr<Node256_h2> node1, std::unique_ptr<Node256_h2> node2);

 private:
  friend class StreamingMerge<Merge3DxF, Root3DxF>;
  std::unique_ptr<Node256_h2> mergeNodes(std::unique_ptr<Node256_h2> a, std::unique_ptr<Node256_h2> b) {
    return mergeNode3D_888_l0(std::move(a), std::move(b));
  }
  using MergeStrategy::mergeNodes;
  void afterPatch();
};

}  // namespace halvex::merge::dim3
