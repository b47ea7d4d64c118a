#pragma once
// Special-value counts of two- to four-dimensional fills that tally rows per root slot instead of counting
// per value: the slot holds every value's class, so its row count times the number of its NaN, +inf, -inf and
// zero classes is what countSpecialTLE would have counted row by row (zeros all as positive zeros; each
// counter stops at 2^32 - 1).

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/SpecialValueCounts.h"

namespace halvex::core::schema {

template <int Dims>
void addSpecialsOfSlots(const uint32_t* rows_per_slot, SpecialValueCounts& counts) {
  uint64_t nan = 0, pos_inf = 0, neg_inf = 0, zero = 0;
  for (uint32_t slot = 0; slot < (1u << (3 * Dims)); ++slot) {
    const uint64_t rows = rows_per_slot[slot];
    if (rows == 0) continue;
    for (int d = 0; d < Dims; ++d) {
      switch ((slot >> (3 * d)) & 7u) {
        case 0: nan += rows; break;
        case 1: pos_inf += rows; break;
        case 4: zero += rows; break;
        case 7: neg_inf += rows; break;
        default: break;
      }
    }
  }
  auto add = [](uint32_t& counter, uint64_t n) {
    counter = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{counter} + n, UINT32_MAX));
  };
  add(counts.nan_count, nan);
  add(counts.pos_inf_count, pos_inf);
  add(counts.neg_inf_count, neg_inf);
  add(counts.pos_zero_count, zero);
}

}  // namespace halvex::core::schema
