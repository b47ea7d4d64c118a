/*
 * Declares the 4DxP strategy: four public mergers, one per level below the root, and a private
 * mergeNodes overload for each. The CRTP base can start at any of these levels by passing a pair
 * of that level's type, and the three branch mergers then descend by themselves.
 */
#pragma once
// 4DxP merge: 4096-slot root, then per regular value one Precise level: Node1024, Node1024, Node1024, Leaf1024.

#include <cstddef>
#include <memory>

#include "StreamingMerge.h"

namespace halvex::merge::dim4 {

// Objects of this class declare no data of their own, so a merger's result depends on its
// arguments and not on earlier calls.
class Merge4DxP : public StreamingMerge<Merge4DxP, Root4DxP> {
 public:

  std::unique_ptr<Node1024_h3> mergeNode4D_4x10_l0(std::unique_ptr<Node1024_h3> node1,
                                                   std::unique_ptr<Node1024_h3> node2);
  std::unique_ptr<Node1024_h2> mergeNode4D_4x10_l1(std::unique_ptr<Node1024_h2> node1,
                                                   std::unique_ptr<Node1024_h2> node2);
  std::unique_ptr<Node1024_h1> mergeNode4D_4x10_l2(std::unique_ptr<Node1024_h1> node1,
                                                   std::unique_ptr<Node1024_h1> node2);
  std::unique_ptr<Leaf1024> mergeNode4D_4x10_l3(std::unique_ptr<Leaf1024> node1, std::unique_ptr<Leaf1024> node2);

 private:
  // The overloads below are private, so the base can call them only as a friend.
  friend class StreamingMerge<Merge4DxP, Root4DxP>;
  // Types map to levels in order: Node1024_h3 is l0, Node1024_h2 is l1, Node1024_h1 is l2 and
  // Leaf1024 is l3. Swapping two would not compile, since the mergers accept only their own type.
  std::unique_ptr<Node1024_h3> mergeNodes(std::unique_ptr<Node1024_h3> a, std::unique_ptr<Node1024_h3> b) {
    return mergeNode4D_4x10_l0(std::move(a), std::move(b));
  }
  std::unique_ptr<Node1024_h2> mergeNodes(std::unique_ptr<Node1024_h2> a, std::unique_ptr<Node1024_h2> b) {
    return mergeNode4D_4x10_l1(std::move(a), std::move(b));
  }
  std::unique_ptr<Node1024_h1> mergeNodes(std::unique_ptr<Node1024_h1> a, std::unique_ptr<Node1024_h1> b) {
    return mergeNode4D_4x10_l2(std::move(a), std::move(b));
  }
  std::unique_ptr<Leaf1024> mergeNodes(std::unique_ptr<Leaf1024> a, std::unique_ptr<Leaf1024> b) {
    return mergeNode4D_4x10_l3(std::move(a), std::move(b));
  }
  void afterPatch();
};

}  // namespace halvex::merge::dim4
