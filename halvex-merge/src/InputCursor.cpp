/*
 * Builds the error for a refused record from the buffer's number and byte offset, then logs and
 * throws it, so control never returns to readNode.
 */
#include "InputCursor.h"

#include <stdexcept>

#include "MergeStrategy.h"
#include "common/Logger.h"

namespace halvex::merge {

void InputCursor::fail(const std::string& what, size_t offset) const {
  const std::string text =
      "Malformed Halvex buffer " + std::to_string(index_) + " at offset " + std::to_string(offset) + ": " + what;
  HALVEX_LOG_THROW(mergeLogger(), "halvex::merge::InputCursor::readNode", std::runtime_error, "{}", text);
}

}  // namespace halvex::merge
