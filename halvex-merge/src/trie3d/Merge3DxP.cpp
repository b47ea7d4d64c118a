/*
 * Provides one merger for each level below the root of a 3DxP trie, along with the closing log
 * line and the factory. Every merger takes ownership of both nodes and passes them to
 * mergeNodePair with its own name as the log location. None of them calls another, and none
 * supplies a per-index callback.
 */
#include "trie3d/Merge3DxP.h"

#include <memory>

#include "NodeMerge.h"
#include "StrategyFactory.h"
#include "common/Logger.h"

namespace halvex::merge::dim3 {

void Merge3DxP::afterPatch() {
  HALVEX_LOG_INFO(mergeLogger(), "halvex::merge::dim3::Merge3DxP::merge",
                  "Serialized merged trie (all levels) successfully");
}

// Levels 1 and 2 log nothing and leave node 1's children as they are.
std::unique_ptr<Node1024_h2> Merge3DxP::mergeNode3D_3x10_l0(std::unique_ptr<Node1024_h2> node1,
                                                            std::unique_ptr<Node1024_h2> node2) {
  constexpr const char* kFunc = "halvex::merge::dim3::Merge3DxP::mergeNode3D_3x10_l0";
  // The braces hold only the location, so no entry text is supplied, unlike in
  // mergeNode3D_3x10_l2.
  return mergeNodePair(std::move(node1), std::move(node2), {HALVEX_MERGE_HERE(kFunc)});
}

std::unique_ptr<Node1024_h1> Merge3DxP::mergeNode3D_3x10_l1(std::unique_ptr<Node1024_h1> node1,
                                                            std::unique_ptr<Node1024_h1> node2) {
  constexpr const char* kFunc = "halvex::merge::dim3::Merge3DxP::mergeNode3D_3x10_l1";
  return mergeNodePair(std::move(node1), std::move(node2), {HALVEX_MERGE_HERE(kFunc)});
}

std::unique_ptr<Leaf1024> Merge3DxP::mergeNode3D_3x10_l2(std::unique_ptr<Leaf1024> node1,
                                                         std::unique_ptr<Leaf1024> node2) {
  constexpr const char* kFunc = "halvex::merge::dim3::Merge3DxP::mergeNode3D_3x10_l2";
  // Leaves end the path, so there is nothing below them to descend into.
  return mergeNodePair(std::move(node1), std::move(node2), {HALVEX_MERGE_HERE(kFunc), "Entering mergeNode3D_3x10_l2"});
}

// Returned through the base type, so callers work with MergeStrategy and need not know this class.
std::unique_ptr<MergeStrategy> makeMerge3DxP() { return std::make_unique<Merge3DxP>(); }

}  // namespace halvex::merge::dim3
