/*
 * Supplies the progress lines that a Merge1DxF run logs at its stages and the factory that creates
 * the strategy; the merging itself is inherited from StreamingMerge and MergeStrategy.
 */
#include "trie1d/Merge1DxF.h"

#include <memory>

#include "StrategyFactory.h"
#include "common/Logger.h"

namespace halvex::merge::dim1 {

namespace {
// Given to the log macro as the location, so the lines of these separate hooks are all attributed
// to merge.
constexpr const char* kMerge = "halvex::merge::dim1::Merge1DxF::merge";
}

void Merge1DxF::afterHeaders() { HALVEX_LOG_INFO(mergeLogger(), kMerge, "Merged headers successfully"); }

void Merge1DxF::afterRoot() { HALVEX_LOG_INFO(mergeLogger(), kMerge, "Merged root nodes successfully"); }

// Every root slot, held or not.
void Merge1DxF::onRootSlot(std::size_t slot, bool, bool) {
  HALVEX_LOG_INFO(mergeLogger(), kMerge, "Merging Trie16 Level1 index {}", slot);
}

void Merge1DxF::beforeEof() {
  HALVEX_LOG_INFO(mergeLogger(), kMerge, "Serialized merged trie (root and children) successfully");
}

std::unique_ptr<MergeStrategy> makeMerge1DxF() { return std::make_unique<Merge1DxF>(); }

}  // namespace halvex::merge::dim1
