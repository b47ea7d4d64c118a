#include "serdes/EOF.h"

#include "common/Logger.h"

void appendEndOfFileMarker(std::vector<uint8_t>& out) { out.insert(out.end(), 4, 0xFF); }

bool verifyEndOfFileMarker(const std::vector<uint8_t>& buffer, size_t& position) {
  using halvex::core::common::coreLogger;
  if (position > buffer.size() || buffer.size() - position < 4) {
    HALVEX_LOG_ERROR(coreLogger(), "verifyEndOfFileMarker", "Insufficient data for end marker.");
    return false;
  }
  for (size_t i = 0; i < 4; ++i) {
    if (buffer[position + i] != 0xFF) {
      HALVEX_LOG_ERROR(coreLogger(), "verifyEndOfFileMarker",
                       "NODE DESERIALIZATION ERROR : End marker not found at expected position.");
      return false;
    }
  }
  position += 4;
  return true;
}
