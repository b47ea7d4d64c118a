/*
 * Logs a payload read's error on the core logger: siteOf picks the source location from the error
 * code, and payloadErrorText supplies the message with its detail.
 */
#include "serdes/NodeRecord.h"

#include "common/Logger.h"
#include "serdes/PayloadSites.h"

namespace halvex::core::serdes {

namespace {
constexpr common::SourceLoc kNodeRecordReadSite = HALVEX_LOG_SITE("readNodeRecord");

// The site of the primitive whose check an error fails; the record's own checks are readNodeRecord's.
const common::SourceLoc& siteOf(PayloadError e) {
  switch (e) {
    case PayloadError::kPresenceTruncated: return kBooleanArrayReadSite;
    case PayloadError::kCountsMissing:
    case PayloadError::kNoCountBlock:
    case PayloadError::kCountWidth:
    case PayloadError::kCountsTruncated: return kCountsReadSite;
    case PayloadError::kEndMarkerTruncated:
    case PayloadError::kEndMarkerWrong: return kEndMarkerCheckSite;
    // This and kZeroCount are found after the primitives have read their bytes in full, so the
    // fault lies with the record.
    case PayloadError::kPresenceBeyondSlots:
    case PayloadError::kZeroCount:
    case PayloadError::kNone: break;
  }
  return kNodeRecordReadSite;
}

}  // namespace

void logPayloadError(PayloadError e, uint32_t detail) {
  // readLogged calls this after successful reads too; kNoCountBlock still gets logged, although it
  // is not fatal.
  if (e == PayloadError::kNone) return;
  common::logAt(common::coreLogger(), common::LogLevel::err, siteOf(e), payloadErrorText(e, detail));
}

}  // namespace halvex::core::serdes
