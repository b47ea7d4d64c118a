#pragma once
// Per-root-slot class information of the two- to four-dimensional tries, one process-wide table per dimension
// count.

#include <cstdint>

namespace halvex::query::grid {

struct RootSlotInfo {
  bool is_special[4];
  uint32_t value_type[4];  // TLEValueType: 0 NaN, 1 +inf, 2 -inf, 3 zero, 4..7 regular
  uint32_t prefix[4];      // 2-bit key prefix of a regular dimension, 0 for a special one
  int32_t special_count;
  bool has_nan;
};

// dims 2, 3 or 4 and a slot below 8^dims; built on first use.
const RootSlotInfo& rootSlotTable(int32_t dims, uint32_t slot);

}  // namespace halvex::query::grid
