/*
 * Merges the two Node256 levels of a 4DxF trie, with mergeNode4D_4x8_l0 calling mergeNode4D_4x8_l1
 * for children. The lower TrieNode16 levels are covered by overloads inherited from MergeStrategy.
 * Both mergers consume their inputs and return the merged node.
 */
#include "trie4d/Merge4DxF.h"

#include <memory>

#include "NodeMerge.h"
#include "StrategyFactory.h"
#include "common/Logger.h"

namespace halvex::merge::dim4 {

void Merge4DxF::afterPatch() {
  HALVEX_LOG_INFO(mergeLogger(), "halvex::merge::dim4::Merge4DxF::merge",
                  "Serialized merged trie (root and children) successfully");
}

std::unique_ptr<Node256_h3> Merge4DxF::mergeNode4D_4x8_l0(std::unique_ptr<Node256_h3> node1,
                                                          std::unique_ptr<Node256_h3> node2) {
  constexpr const char* kFunc = "halvex::merge::dim4::Merge4DxF::mergeNode4D_4x8_l0";
  return mergeNodePair(std::move(node1), std::move(node2), {HALVEX_MERGE_HERE(kFunc), "Entering mergeNode4D_4x8_l0"},
                       [&](std::size_t i, uint32_t, uint32_t, Node256_h3& n1, Node256_h3& n2) {
                         // Only node 2's children have to be brought over, since node 1 is the
                         // side that receives them.
                         if (!n2.present(i)) return;
                         // If both nodes hold a child at index 5, the pair goes to
                         // mergeNode4D_4x8_l1; if only node 2 does, its child is taken over
                         // without a log line.
                         mergeChildAt(
                             n1, n2, i, n1.present(i),
                             [&](auto a, auto b) { return mergeNode4D_4x8_l1(std::move(a), std::move(b)); },
                             [](std::size_t) {});
                       });
}

// Node 1's children are left as they are.
std::unique_ptr<Node256_h2> Merge4DxF::mergeNode4D_4x8_l1(std::unique_ptr<Node256_h2> node1,
                                                          std::unique_ptr<Node256_h2> node2) {
  constexpr const char* kFunc = "halvex::merge::dim4::Merge4DxF::mergeNode4D_4x8_l1";
  return mergeNodePair(std::move(node1), std::move(node2), {HALVEX_MERGE_HERE(kFunc), "Entering mergeNode4D_4x8_l1"});
}

std::unique_ptr<MergeStrategy> makeMerge4DxF() { return std::make_unique<Merge4DxF>(); }

}  // namespace halvex::merge::dim4
