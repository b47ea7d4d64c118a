/*
 * Merges 2DxP nodes in two steps and logs what each root slot holds. mergeNode2D_2x10_l0 walks a
 * pair of Node1024 nodes and passes children to mergeNode2D_2x10_l1, which merges the count
 * leaves. Ownership moves down with each call and comes back as one merged node.
 */
#include "trie2d/Merge2DxP.h"

#include <memory>

#include "NodeMerge.h"
#include "StrategyFactory.h"
#include "common/Logger.h"

namespace halvex::merge::dim2 {

namespace {
constexpr const char* kMerge = "halvex::merge::dim2::Merge2DxP::merge";
}

void Merge2DxP::afterHeaders() { HALVEX_LOG_INFO(mergeLogger(), kMerge, "Merged headers successfully"); }

// Reports which inputs hold a node at this root slot; if neither does, no presence line is
// written.
void Merge2DxP::onRootSlot(std::size_t slot, bool held1, bool held2) {
  const auto log = mergeLogger();
  const uint32_t mask = regularMask2D(static_cast<uint32_t>(slot));
  HALVEX_LOG_INFO(log, kMerge, "Number of dimensions: {}", mask);
  // With no regular value in the slot there is no node below it, so presence has nothing to
  // report.
  if (mask == 0) return;
  if (held1 && held2)
    HALVEX_LOG_INFO(log, kMerge, "Both buffers have a node at index {}", slot);
  else if (held1)
    HALVEX_LOG_INFO(log, kMerge, "Only buffer1 has a node at index {}", slot);
  else if (held2)
    HALVEX_LOG_INFO(log, kMerge, "Only buffer2 has a node at index {}", slot);
}

void Merge2DxP::afterPatch() {
  HALVEX_LOG_INFO(mergeLogger(), kMerge, "Serialized merged trie (all levels) successfully");
}

// Neither merger logs.
std::unique_ptr<Node1024_2DxP> Merge2DxP::mergeNode2D_2x10_l0(std::unique_ptr<Node1024_2DxP> node1,
                                                              std::unique_ptr<Node1024_2DxP> node2) {
  constexpr const char* kFunc = "halvex::merge::dim2::Merge2DxP::mergeNode2D_2x10_l0";
  return mergeNodePair(std::move(node1), std::move(node2), {HALVEX_MERGE_HERE(kFunc)},
                       [&](std::size_t i, uint32_t, uint32_t, Node1024_2DxP& n1, Node1024_2DxP& n2) {
                         // Node 2 has nothing to contribute here, and whatever node 1 holds stays
                         // in place.
                         if (!n2.present(i)) return;
                         // The presence flag of node 1 tells the helper whether there are two
                         // children to merge or just node 2's to take over; the empty last
                         // callback keeps an adoption silent.
                         mergeChildAt(
                             n1, n2, i, n1.present(i),
                             [&](auto a, auto b) { return mergeNode2D_2x10_l1(std::move(a), std::move(b)); },
                             [](std::size_t) {});
                       });
}

std::unique_ptr<CountLeaf1024> Merge2DxP::mergeNode2D_2x10_l1(std::unique_ptr<CountLeaf1024> node1,
                                                              std::unique_ptr<CountLeaf1024> node2) {
  constexpr const char* kFunc = "halvex::merge::dim2::Merge2DxP::mergeNode2D_2x10_l1";
  // A leaf has no children to carry over, so no per-index callback is needed.
  return mergeNodePair(std::move(node1), std::move(node2), {HALVEX_MERGE_HERE(kFunc)});
}

std::unique_ptr<MergeStrategy> makeMerge2DxP() { return std::make_unique<Merge2DxP>(); }

}  // namespace halvex::merge::dim2
