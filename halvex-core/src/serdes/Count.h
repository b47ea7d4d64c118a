#pragma once
// Count block: width byte, then the non-zero counts in slot order, w bits each, LSB first.

#include <cstddef>
#include <cstdint>
#include <vector>

// Pointer to the largest count (first of equal maxima).
const uint32_t* maxCount(const uint32_t* first, const uint32_t* last);

// 1 for 0, otherwise the number of significant bits (up to 32).
int bitWidth(uint32_t count);

std::vector<uint8_t> serializeCounts(const uint32_t* counts, size_t slot_count);

// `value_count` values from `position`; a shorter result (logged) on truncated or malformed input.
std::vector<uint32_t> deserializeCounts(const std::vector<uint8_t>& buffer, size_t& position, size_t value_count);

// The same read into `values` (room for `value_count`); false (logged) on truncated or malformed input.
bool deserializeCounts(const std::vector<uint8_t>& buffer, size_t& position, size_t value_count, uint32_t* values);
