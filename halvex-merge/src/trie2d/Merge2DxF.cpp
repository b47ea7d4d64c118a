/*
 * Adds a closing log line and a factory to a 2DxF merge whose node merging is entirely inherited
 * from the base classes.
 */
#include "trie2d/Merge2DxF.h"

#include <memory>

#include "StrategyFactory.h"
#include "common/Logger.h"

namespace halvex::merge::dim2 {

void Merge2DxF::afterPatch() {
  HALVEX_LOG_INFO(mergeLogger(), "halvex::merge::dim2::Merge2DxF::merge",
                  "Serialized merged trie (all levels) successfully");
}

std::unique_ptr<MergeStrategy> makeMerge2DxF() { return std::make_unique<Merge2DxF>(); }

}  // namespace halvex::merge::dim2
