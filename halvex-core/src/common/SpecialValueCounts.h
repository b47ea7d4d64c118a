#pragma once
// Per-run counters of special values, in the order of the header fields they fill.

#include <cstdint>

struct SpecialValueCounts {
  uint32_t pos_inf_count = 0;
  uint32_t neg_inf_count = 0;
  uint32_t pos_zero_count = 0;
  uint32_t neg_zero_count = 0;
  uint32_t nan_count = 0;
};
