#pragma once
// The answer of a grid request: per-axis partitions and flat row-major cell counts.

#include <cstdint>
#include <vector>

#include "grid/GridTypes.h"

namespace halvex::query::grid {

struct GridCell {
  std::vector<GridInterval> bounds;  // one per dimension, dimension 1 first
  uint64_t count = 0;
};

struct GridResult {
  uint16_t dims = 0;
  std::vector<std::vector<GridInterval>> axis_intervals;  // resolved partitions of each axis
  std::vector<uint64_t> counts;  // ((p1 * c2 + p2) * c3 + p3) ...: the last axis varies fastest

  // Number of partitions of each axis.
  std::vector<uint64_t> shape() const;
  // One cell per entry of `counts`, empty ones included, in `counts` order.
  std::vector<GridCell> materializeRows() const;
};

}  // namespace halvex::query::grid
