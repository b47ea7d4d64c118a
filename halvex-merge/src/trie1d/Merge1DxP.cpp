/*
 * Merges pairs of 1DxP nodes and logs the stages of the run. Both mergers take ownership of their
 * two inputs and return a single node; mergeNodePair does the work, and the callback passed to it
 * only logs the two counts at an index. Neither merger calls the other, so each handles exactly
 * one level per call.
 */
#include "trie1d/Merge1DxP.h"

#include <memory>

#include "NodeMerge.h"
#include "StrategyFactory.h"
#include "common/Logger.h"

namespace halvex::merge::dim1 {

namespace {
constexpr const char* kMerge = "halvex::merge::dim1::Merge1DxP::merge";
}

void Merge1DxP::afterHeaders() { HALVEX_LOG_INFO(mergeLogger(), kMerge, "Merged headers successfully"); }

// A leaf read while one input's level-1 node is copied whole.
void Merge1DxP::onCopiedChild(int, std::size_t slot, int buffer) {
  // The level argument stays unnamed because the only nodes below a Level1 node are Level2 leaves,
  // so the text can name the level outright.
  HALVEX_LOG_INFO(mergeLogger(), kMerge, "Deserializing Trie20 Level2 index {} from buffer{}", slot, buffer);
}

void Merge1DxP::afterPatch() {
  HALVEX_LOG_INFO(mergeLogger(), kMerge, "Serialized merged trie (all levels) successfully");
}

std::unique_ptr<TrieNode20Level1> Merge1DxP::mergeTrieNode20_Level1(std::unique_ptr<TrieNode20Level1> node1,
                                                                    std::unique_ptr<TrieNode20Level1> node2) {
  constexpr const char* kFunc = "halvex::merge::dim1::Merge1DxP::mergeTrieNode20_Level1";
  // Fetched once and captured, so the callback does not look the logger up again at every index it
  // reports.
  const auto log = mergeLogger();
  return mergeNodePair(std::move(node1), std::move(node2), {HALVEX_MERGE_HERE(kFunc), "Entering mergeTrieNode20_Level1"},
                       [&](std::size_t i, uint32_t a, uint32_t b) {
                         HALVEX_LOG_INFO(log, kFunc, "Merging Trie20 Level1 index {}: {} + {}", i, a, b);
                       });
}

std::unique_ptr<TrieNode20Level2> Merge1DxP::mergeTrieNode20_Level2(std::unique_ptr<TrieNode20Level2> node1,
                                                                    std::unique_ptr<TrieNode20Level2> node2) {
  constexpr const char* kFunc = "halvex::merge::dim1::Merge1DxP::mergeTrieNode20_Level2";
  const auto log = mergeLogger();
  return mergeNodePair(std::move(node1), std::move(node2), {HALVEX_MERGE_HERE(kFunc), "Entering mergeTrieNode20_Level2"},
                       [&](std::size_t i, uint32_t a, uint32_t b) {
                         // Prints the operands and not their sum: counts 3 and 4 at index 7 end
                         // the line with "index 7: 3 + 4".
                         HALVEX_LOG_INFO(log, kFunc, "Merging Trie20 Level2 index {}: {} + {}", i, a, b);
                       });
}

std::unique_ptr<MergeStrategy> makeMerge1DxP() { return std::make_unique<Merge1DxP>(); }

}  // namespace halvex::merge::dim1
