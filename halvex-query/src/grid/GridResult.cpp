/*
 * Expands the flat counts into rows with explicit bounds by turning each index back into one
 * partition number per axis.
 */
#include "grid/GridResult.h"

namespace halvex::query::grid {

std::vector<uint64_t> GridResult::shape() const {
  std::vector<uint64_t> out;
  out.reserve(axis_intervals.size());
  for (const auto& axis : axis_intervals) out.push_back(axis.size());
  return out;
}

std::vector<GridCell> GridResult::materializeRows() const {
  const std::size_t n = axis_intervals.size();
  std::vector<GridCell> rows(counts.size());
  for (std::size_t t = 0; t < counts.size(); ++t) {
    GridCell& cell = rows[t];
    cell.count = counts[t];
    cell.bounds.resize(n);
    uint64_t rest = t;
    // Peels off the last axis first because it varies fastest: on a 3 by 4 grid, index 9 gives 9 %
    // 4 = 1, then 9 / 4 = 2.
    for (std::size_t k = n; k-- > 0;) {
      const uint64_t ck = axis_intervals[k].size();
      const uint64_t digit = ck == 0 ? 0 : rest % ck;
      if (ck != 0) rest /= ck;
      if (digit < ck) cell.bounds[k] = axis_intervals[k][digit];
    }
  }
  return rows;
}

}  // namespace halvex::query::grid
