/*
 * Declares the 3DxP strategy, with a public merger for each level and private mergeNodes overloads
 * that lead the CRTP base to the right one. The node type alone encodes the level, so each level
 * must keep a distinct type.
 */
#pragma once
// 3DxP merge: 512-slot root, then per regular value one Precise level: Node1024, Node1024, Leaf1024.

#include <cstddef>
#include <memory>

#include "StreamingMerge.h"

namespace halvex::merge::dim3 {

class Merge3DxP : public StreamingMerge<Merge3DxP, Root3DxP> {
 public:

  std::unique_ptr<Node1024_h2> mergeNode3D_3x10_l0(std::unique_ptr<Node1024_h2> node1,
                                                   std::unique_ptr<Node1024_h2> node2);
  std::unique_ptr<Node1024_h1> mergeNode3D_3x10_l1(std::unique_ptr<Node1024_h1> node1,
                                                   std::unique_ptr<Node1024_h1> node2);
  std::unique_ptr<Leaf1024> mergeNode3D_3x10_l2(std::unique_ptr<Leaf1024> node1, std::unique_ptr<Leaf1024> node2);

 private:
  // Opens the private overloads and afterPatch to the base.
  friend class StreamingMerge<Merge3DxP, Root3DxP>;
  // A Node1024_h2 pair is level 0 in this trie; in the 4DxP trie the same type is level 1, so the
  // mapping belongs to the class and not to the node type.
  std::unique_ptr<Node1024_h2> mergeNodes(std::unique_ptr<Node1024_h2> a, std::unique_ptr<Node1024_h2> b) {
    return mergeNode3D_3x10_l0(std::move(a), std::move(b));
  }
  std::unique_ptr<Node1024_h1> mergeNodes(std::unique_ptr<Node1024_h1> a, std::unique_ptr<Node1024_h1> b) {
    return mergeNode3D_3x10_l1(std::move(a), std::move(b));
  }
  std::unique_ptr<Leaf1024> mergeNodes(std::unique_ptr<Leaf1024> a, std::unique_ptr<Leaf1024> b) {
    return mergeNode3D_3x10_l2(std::move(a), std::move(b));
  }
  void afterPatch();
};

}  // namespace halvex::merge::dim3
