#pragma once
// Grid axes: validation of a request's axis list, resolution of one axis into partitions aligned to bin edges,
// and the lookup of a decoded cell coordinate on a resolved axis.

#include <cstdint>
#include <vector>

#include "grid/GridTypes.h"
#include "grid/KeyEdgeTable.h"

namespace halvex::query::grid {

// Throws std::invalid_argument at the first malformed entry; checks nothing that needs the data.
void validateAxes(const std::vector<GridAxisSpec>& axes, int32_t dims, uint64_t max_cells);

// Resolves one validated axis; `extent` is read only when the axis has an infinite end.
// std::invalid_argument for a multiplicative axis without a strictly positive finite interior.
AxisPartition buildAxisPartitions(const GridAxisSpec& spec, const KeyEdgeTable& table, const AxisExtent& extent);

// Appends the interior runs over sorted positions first..last (one per step index holding a bin's lower edge).
void splitInterior(std::vector<GridIntervalRun>& runs, const KeyEdgeTable& table, int32_t first, int32_t last,
                   const GridAxisSpec& spec);

// floor(fraction of x along the span x steps), clamped to 0..steps-1 in double before conversion (NaN gives 0).
int64_t stepIndexOf(double x, double start, double span, uint32_t steps, GridScaling scaling);

// The finite partition of the bins at sorted positions first..last.
GridIntervalRun makeGridInterval(const KeyEdgeTable& table, int32_t first, int32_t last, bool is_edge);

bool containsZero(const GridInterval& interval);

// Partition index of the coordinate, -1 when it lies in no partition.
inline int32_t partitionOf(const AxisPartition& axis, const CellCoordinate& c) {
  switch (c.kind) {
    case kCoordFinite: return axis.key_partition[c.key & (kKeyCount - 1)];
    case kCoordNegInf: return axis.neg_inf_index;
    case kCoordPosInf: return axis.pos_inf_index;
    case kCoordZero: return axis.zero_index;
    default: return -1;
  }
}

}  // namespace halvex::query::grid
