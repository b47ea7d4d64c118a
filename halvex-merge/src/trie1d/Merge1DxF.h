#pragma once
// 1DxF merge: 256-slot root, one TrieNode16Level1 leaf per present slot.

#include <cstddef>
#include <memory>

#include "StreamingMerge.h"

namespace halvex::merge::dim1 {

class Merge1DxF : public StreamingMerge<Merge1DxF, TrieNode16> {
 private:
  friend class StreamingMerge<Merge1DxF, TrieNode16>;
  using MergeStrategy::mergeNodes;
  void afterHeaders();
  void afterRoot();
  void onRootSlot(std::size_t slot, bool, bool);
  void beforeEof();
};

}  // namespace halvex::merge::dim1
