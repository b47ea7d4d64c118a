#pragma once
// The special-value counts as (label, decimal text) pairs in file order; "-0" only when there is one.

#include <string>
#include <utility>
#include <vector>

#include "common/SpecialValueCounts.h"

namespace halvex::xport::writer {

// Counts are unsigned 32-bit: every value up to 2^32 - 1 is written as it is.
inline std::vector<std::pair<std::string, std::string>> specialCountEntries(const SpecialValueCounts& c) {
  std::vector<std::pair<std::string, std::string>> entries;
  entries.emplace_back("+Inf", std::to_string(c.pos_inf_count));
  entries.emplace_back("-Inf", std::to_string(c.neg_inf_count));
  entries.emplace_back("+0", std::to_string(c.pos_zero_count));
  if (c.neg_zero_count > 0u) entries.emplace_back("-0", std::to_string(c.neg_zero_count));
  entries.emplace_back("NaN", std::to_string(c.nan_count));
  return entries;
}

}  // namespace halvex::xport::writer
