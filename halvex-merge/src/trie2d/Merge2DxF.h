#pragma once
// 2DxF merge: 64-slot root, a TrieNode16 per regular value of the slot, TrieNode16Level1 leaves below it when
// both values are regular.

#include <cstddef>
#include <memory>

#include "StreamingMerge.h"

namespace halvex::merge::dim2 {

class Merge2DxF : public StreamingMerge<Merge2DxF, Root2DxF> {
 private:
  friend class StreamingMerge<Merge2DxF, Root2DxF>;
  using MergeStrategy::mergeNodes;
  void afterPatch();
};

}  // namespace halvex::merge::dim2
