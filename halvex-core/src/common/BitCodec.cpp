/*
 * Reports chunks or keys that are too wide, on behalf of the inline combiners and splitters.
 */
#include "common/BitCodec.h"

#include <iostream>

#include "common/Logger.h"

namespace halvex::bitcodec_detail {

// 0 is also the key of all-zero chunks, so only the log line marks the failure.
HALVEX_COLD uint64_t reportChunkOverflow10b() {
  HALVEX_LOG_ERROR(halvex::core::common::coreLogger(), "combine_chunks_10b", "Error: Input values exceed 10 bits.");
  return 0;
}

HALVEX_COLD uint32_t reportChunkOverflow8b(const char* function) {
  HALVEX_LOG_ERROR(halvex::core::common::coreLogger(), function, "Error: Input values exceed 8 bits.");
  return 0;
}

HALVEX_COLD void reportSplitOverflow(int key_bits) {
  std::cerr << "Error: result exceeds " << key_bits << " bits." << std::endl;
}

}  // namespace halvex::bitcodec_detail
