#pragma once
// The process-wide table of the 4096 per-dimension 12-bit keys: decoded value, bin bounds, sorted order.

#include <cstdint>

#include "grid/GridTypes.h"

namespace halvex::query::grid {

// Every column but `order` is indexed by key (2-bit class prefix << 10 | 10-bit code).
// Negative bins are (previous value, value], the others [value, next value).
struct KeyEdgeTable {
  double value[kKeyCount];
  double lower[kKeyCount];
  double upper[kKeyCount];
  bool lower_inclusive[kKeyCount];
  bool upper_inclusive[kKeyCount];
  int32_t order[kKeyCount];  // keys by value ascending; the index is the key's sorted position
};

// Built once, on first use, and read-only afterwards.
const KeyEdgeTable& keyEdgeTable();

}  // namespace halvex::query::grid
