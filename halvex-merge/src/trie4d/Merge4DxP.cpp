/*
 * Merges 4DxP nodes through a chain of four mergers, from mergeNode4D_4x10_l0 down to the leaves
 * in mergeNode4D_4x10_l3. The upper three share mergeBranch and differ in node type, log text and
 * the merger they call for children. Each call takes ownership of two nodes and returns one, so a
 * whole pair of subtrees is merged by a single call at the top.
 */
#include "trie4d/Merge4DxP.h"

#include <memory>

#include "NodeMerge.h"
#include "StrategyFactory.h"
#include "common/Logger.h"

namespace halvex::merge::dim4 {

void Merge4DxP::afterPatch() {
  HALVEX_LOG_INFO(mergeLogger(), "halvex::merge::dim4::Merge4DxP::merge",
                  "Serialized merged trie (all levels) successfully");
}

namespace {

// Levels 1 to 3: children held by both merged one level down, a child of node 2 alone adopted (logged).
template <class NodeT, class MergeChildren>
std::unique_ptr<NodeT> mergeBranch(std::unique_ptr<NodeT> node1, std::unique_ptr<NodeT> node2,
                                   const MergerLines& lines, const char* adopting, MergeChildren&& merge_children) {
  // The two counts are ignored here because the callback deals only with children.
  return mergeNodePair(std::move(node1), std::move(node2), lines,
                       [&](std::size_t i, uint32_t, uint32_t, NodeT& n1, NodeT& n2) {
                         // Node 1 keeps its own child, if it has one, when node 2 has none.
                         if (!n2.present(i)) return;
                         // merge_children is passed as an lvalue and not forwarded, because the
                         // same callable is used again at later indices.
                         mergeChildAt(n1, n2, i, n1.present(i), merge_children, [&](std::size_t j) {
                           // The text arrives as a parameter, so fmt cannot check it at compile
                           // time and needs fmt::runtime; it must contain one placeholder for the
                           // index. Calling logAt directly lets the line carry the location of the
                           // merger that called this helper.
                           core::common::logAt(mergeLogger(), core::common::LogLevel::info, lines.where,
                                               fmt::runtime(adopting), j);
                         });
                       });
}

}  // namespace

std::unique_ptr<Node1024_h3> Merge4DxP::mergeNode4D_4x10_l0(std::unique_ptr<Node1024_h3> node1,
                                                            std::unique_ptr<Node1024_h3> node2) {
  constexpr const char* kFunc = "halvex::merge::dim4::Merge4DxP::mergeNode4D_4x10_l0";
  // If both nodes hold a child at index 5, those two go to mergeNode4D_4x10_l1; if only node 2
  // does, "4DxP l0: adopting child at index 5" is logged.
  return mergeBranch(std::move(node1), std::move(node2), {HALVEX_MERGE_HERE(kFunc), "Entering mergeNode4D_4x10_l0"},
                     "4DxP l0: adopting child at index {}",
                     [&](auto a, auto b) { return mergeNode4D_4x10_l1(std::move(a), std::move(b)); });
}

std::unique_ptr<Node1024_h2> Merge4DxP::mergeNode4D_4x10_l1(std::unique_ptr<Node1024_h2> node1,
                                                            std::unique_ptr<Node1024_h2> node2) {
  constexpr const char* kFunc = "halvex::merge::dim4::Merge4DxP::mergeNode4D_4x10_l1";
  return mergeBranch(std::move(node1), std::move(node2), {HALVEX_MERGE_HERE(kFunc), "Entering mergeNode4D_4x10_l1"},
                     "4DxP l1: adopting child at index {}",
                     [&](auto a, auto b) { return mergeNode4D_4x10_l2(std::move(a), std::move(b)); });
}

std::unique_ptr<Node1024_h1> Merge4DxP::mergeNode4D_4x10_l2(std::unique_ptr<Node1024_h1> node1,
                                                            std::unique_ptr<Node1024_h1> node2) {
  constexpr const char* kFunc = "halvex::merge::dim4::Merge4DxP::mergeNode4D_4x10_l2";
  return mergeBranch(std::move(node1), std::move(node2), {HALVEX_MERGE_HERE(kFunc), "Entering mergeNode4D_4x10_l2"},
                     "4DxP l2: adopting child at index {}",
                     [&](auto a, auto b) { return mergeNode4D_4x10_l3(std::move(a), std::move(b)); });
}

std::unique_ptr<Leaf1024> Merge4DxP::mergeNode4D_4x10_l3(std::unique_ptr<Leaf1024> node1,
                                                         std::unique_ptr<Leaf1024> node2) {
  constexpr const char* kFunc = "halvex::merge::dim4::Merge4DxP::mergeNode4D_4x10_l3";
  const auto log = mergeLogger();
  // Ends the recursion: leaves have counts but no children, so this calls mergeNodePair directly,
  // with a callback that only logs.
  return mergeNodePair(std::move(node1), std::move(node2), {HALVEX_MERGE_HERE(kFunc), "Entering mergeNode4D_4x10_l3"},
                       [&](std::size_t i, uint32_t a, uint32_t b) {
                         HALVEX_LOG_INFO(log, kFunc, "Merging 4DxP l3 index {}: {} + {}", i, a, b);
                       });
}

std::unique_ptr<MergeStrategy> makeMerge4DxP() { return std::make_unique<Merge4DxP>(); }

}  // namespace halvex::merge::dim4
