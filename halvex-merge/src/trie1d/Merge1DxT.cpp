/*
 * Merges pairs of TrieNode13Level1 leaves and logs how far a 1DxT run has come. There is one node
 * type below the root, so a single merger is enough, and its callback only logs the counts that
 * mergeNodePair hands it.
 */
#include "trie1d/Merge1DxT.h"

#include <memory>

#include "NodeMerge.h"
#include "StrategyFactory.h"
#include "common/Logger.h"

namespace halvex::merge::dim1 {

namespace {
constexpr const char* kMerge = "halvex::merge::dim1::Merge1DxT::merge";
}

void Merge1DxT::afterHeaders() { HALVEX_LOG_INFO(mergeLogger(), kMerge, "Merged headers successfully"); }

void Merge1DxT::afterRoot() {
  HALVEX_LOG_INFO(mergeLogger(), kMerge, "Serialized merged trie (root) successfully");
}

void Merge1DxT::afterPatch() {
  HALVEX_LOG_INFO(mergeLogger(), kMerge, "Serialized merged trie (root and children) successfully");
}

// Takes over both leaves, so the caller's pointers are empty after the call and only the returned
// node may be used.
std::unique_ptr<TrieNode13Level1> Merge1DxT::mergeTrieNode13Level1(std::unique_ptr<TrieNode13Level1> node1,
                                                                   std::unique_ptr<TrieNode13Level1> node2) {
  constexpr const char* kFunc = "halvex::merge::dim1::Merge1DxT::mergeTrieNode13Level1";
  // One lookup serves the whole leaf, since the callback captures the logger.
  const auto log = mergeLogger();
  return mergeNodePair(std::move(node1), std::move(node2),
                       {HALVEX_MERGE_HERE(kFunc), "Entering mergeTrieNode13Level1", true},
                       [&](std::size_t i, uint32_t a, uint32_t b) {
                         HALVEX_LOG_INFO(log, kFunc, "Merging Trie13 Level1 index {}: {} + {}", i, a, b);
                       });
}

std::unique_ptr<MergeStrategy> makeMerge1DxT() { return std::make_unique<Merge1DxT>(); }

}  // namespace halvex::merge::dim1
