#include "serdes/NodeRecord.h"

#include "common/Logger.h"

namespace halvex::core::serdes {

void logPayloadError(PayloadError e, uint32_t detail) {
  if (e == PayloadError::kNone) return;
  HALVEX_LOG_ERROR(halvex::core::common::coreLogger(), payloadErrorSource(e), "{}", payloadErrorText(e, detail));
}

}  // namespace halvex::core::serdes
