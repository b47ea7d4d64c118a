/*
 * Turns payload errors into readable text, adding the detail only where the message has a place
 * for it; payloadFaultText wraps that text with the byte where the faulty record or marker starts.
 */
#include "serdes/PayloadCursor.h"

#include <fmt/format.h>

namespace halvex::core::serdes {

std::string payloadErrorText(PayloadError e, uint32_t detail) {
  switch (e) {
    case PayloadError::kNone: return {};
    case PayloadError::kPresenceTruncated: return "Buffer underflow when attempting to deserialize compact BooleanArray.";
    case PayloadError::kPresenceBeyondSlots: return "Presence bits set beyond the node's slots.";
    case PayloadError::kCountsMissing:
    case PayloadError::kNoCountBlock: return "Attempt to read beyond buffer size at initial offset check.";
    case PayloadError::kCountWidth: return fmt::format("Invalid count width {} in count block.", detail);
    // The detail is the index of the first value cut off: with 10 values of 12 bits and 10 bytes
    // left, 80 / 12 gives index 6.
    case PayloadError::kCountsTruncated: return fmt::format("Buffer underflow while trying to read new byte at index {}", detail);
    case PayloadError::kZeroCount: return "Present slot with zero count in node record.";
    case PayloadError::kEndMarkerTruncated: return "Insufficient data for end marker.";
    case PayloadError::kEndMarkerWrong: return "NODE DESERIALIZATION ERROR : End marker not found at expected position.";
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return {};
}

std::string payloadFaultText(const PayloadFault& fault) {
  const bool marker =
      fault.error == PayloadError::kEndMarkerTruncated || fault.error == PayloadError::kEndMarkerWrong;
  return fmt::format("{} ({} at byte {})", payloadErrorText(fault.error, fault.detail),
                     marker ? "end marker" : "node record", fault.offset);
}

}  // namespace halvex::core::serdes
