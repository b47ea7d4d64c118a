/*
 * Writes the four bytes that close a payload and checks for them through the same logged cursor
 * read as the other blocks.
 */
#include "serdes/EOF.h"

#include "common/Logger.h"
#include "serdes/NodeRecord.h"
#include "serdes/PayloadCursor.h"
#include "serdes/PayloadSites.h"

// All four bytes are equal, so the marker reads the same in either byte order.
void appendEndOfFileMarker(std::vector<uint8_t>& out) { out.insert(out.end(), 4, 0xFF); }

namespace halvex::core::serdes {
constexpr common::SourceLoc kEndMarkerCheckSite = HALVEX_LOG_SITE("verifyEndOfFileMarker");
}  // namespace halvex::core::serdes

bool verifyEndOfFileMarker(const std::vector<uint8_t>& buffer, size_t& position) {
  using namespace halvex::core::serdes;
  return readLogged(buffer, position, [](PayloadCursor& c) { return c.readEndMarker(); }) == PayloadError::kNone;
}
