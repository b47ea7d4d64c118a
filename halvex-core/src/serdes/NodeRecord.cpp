#include "serdes/NodeRecord.h"

#include "common/Logger.h"

namespace halvex::core::serdes {

void logMalformedRecord(const char* what) {
  HALVEX_LOG_ERROR(halvex::core::common::coreLogger(), "readNodeRecord", "{}", what);
}

}  // namespace halvex::core::serdes
