#pragma once
// End marker FF FF FF FF that closes every payload.

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint32_t kEndMarker = 0xFFFFFFFFu;

void appendEndOfFileMarker(std::vector<uint8_t>& out);

// True, and the position moved past it, when the next four bytes are the end marker (logged otherwise).
bool verifyEndOfFileMarker(const std::vector<uint8_t>& buffer, size_t& position);
