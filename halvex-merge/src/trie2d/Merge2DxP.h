#pragma once
// 2DxP merge: 64-slot root, a Node1024 per slot with a regular value, CountLeaf1024 leaves below it when both
// values are regular.

#include <cstddef>
#include <memory>

#include "StreamingMerge.h"

namespace halvex::merge::dim2 {

class Merge2DxP : public StreamingMerge<Merge2DxP, Root2DxP> {
 public:

  std::unique_ptr<Node1024_2DxP> mergeNode2D_2x10_l0(std::unique_ptr<Node1024_2DxP> node1,
                                                     std::unique_ptr<Node1024_2DxP> node2);
  std::unique_ptr<CountLeaf1024> mergeNode2D_2x10_l1(std::unique_ptr<CountLeaf1024> node1,
                                                     std::unique_ptr<CountLeaf1024> node2);

 private:
  friend class StreamingMerge<Merge2DxP, Root2DxP>;
  std::unique_ptr<Node1024_2DxP> mergeNodes(std::unique_ptr<Node1024_2DxP> a, std::unique_ptr<Node1024_2DxP> b) {
    return mergeNode2D_2x10_l0(std::move(a), std::move(b));
  }
  std::unique_ptr<CountLeaf1024> mergeNodes(std::unique_ptr<CountLeaf1024> a, std::unique_ptr<CountLeaf1024> b) {
    return mergeNode2D_2x10_l1(std::move(a), std::move(b));
  }
  void afterHeaders();
  void onRootSlot(std::size_t slot, bool held1, bool held2);
  void afterPatch();
};

}  // namespace halvex::merge::dim2
