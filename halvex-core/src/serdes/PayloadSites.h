#pragma once
// Sites of the payload primitives' error lines, each made in the primitive's own unit. logPayloadError logs an
// error under the site of the primitive it belongs to, whichever reader met it.

namespace halvex::core::common {
struct SourceLoc;
}  // namespace halvex::core::common

namespace halvex::core::serdes {

extern const common::SourceLoc kBooleanArrayReadSite;  // BooleanArray.cpp, "deserializeCompactBooleanArray"
extern const common::SourceLoc kCountsReadSite;        // Count.cpp, "deserializeCounts"
extern const common::SourceLoc kEndMarkerCheckSite;    // EOF.cpp, "verifyEndOfFileMarker"

}  // namespace halvex::core::serdes
