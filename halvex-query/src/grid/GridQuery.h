#pragma once
// GridQuery: counts of a 2DxP, 3DxP or 4DxP buffer over a grid of per-axis partitions.
//
//   GridQuery q(buffer);
//   GridResult r = q.getGrid({{0.0, 100.0, 10}, {-inf, +inf, 4, GridScaling::Linear}}, 1000000);

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "common/Header.h"
#include "grid/AxisPartitions.h"
#include "grid/CellWalk.h"
#include "grid/GridResult.h"
#include "grid/GridTypes.h"
#include "grid/KeyEdgeTable.h"
#include "io/HalvexReader.h"

namespace halvex::query::grid {

// Per-dimension data extent of a query object's trie, computed once on first need.
struct ExtentCache {
  std::once_flag once;
  double min[4] = {0, 0, 0, 0};
  double max[4] = {0, 0, 0, 0};
  bool has_value[4] = {false, false, false, false};
};

class GridQuery {
 public:
  // Reads the buffer (the reader's exceptions pass through) and takes over its trie; nothing is walked yet.
  explicit GridQuery(std::vector<uint8_t> buffer);

  // std::runtime_error "Trie node not initialized." when the reader rebuilt no trie (a damaged payload),
  // "Unsupported dimensions or bit length." on buffers other than 2DxP, 3DxP and 4DxP;
  // std::invalid_argument for malformed axes; std::runtime_error "grid cell count exceeds max_cells".
  GridResult getGrid(const std::vector<GridAxisSpec>& axes, uint64_t max_cells) const;

  // Computes the extent cache the first time; later calls do nothing.
  void ensureExtents() const;

  const ExtentCache& extents() const { return *extents_; }
  int32_t dims() const { return dims_; }

 private:
  bool supported() const;

  int32_t dims_ = 0;
  int32_t bit_length_ = 0;
  core::common::HalvexHeader header_;
  core::io::HalvexType trie_;
  std::shared_ptr<ExtentCache> extents_;
};

// Widens the cache over every cell of the trie.
void computeExtents(int32_t dims, const core::io::HalvexType& trie, const KeyEdgeTable& table, ExtentCache& cache);

// Adds every cell's count into `counts` (sized to the product of `partition_counts`).
void countCells(int32_t dims, const core::io::HalvexType& trie, const KeyEdgeTable& table,
                const std::vector<AxisPartition>& axes, const std::vector<uint64_t>& partition_counts,
                std::vector<uint64_t>& counts);

void widenExtents(ExtentCache& cache, const CellCoordinates& coords, int32_t dims);

// Adds `count` to the grid cell holding the coordinates, or drops it when one lies in no partition.
inline void addCellCount(const CellCoordinates& coords, uint32_t count, const std::vector<AxisPartition>& axes,
                         const std::vector<uint64_t>& partition_counts, std::vector<uint64_t>& counts) {
  uint64_t index = 0;
  for (std::size_t i = 0; i < axes.size(); ++i) {
    const int32_t p = partitionOf(axes[i], coords[i]);
    if (p < 0) return;
    index = index * partition_counts[i] + static_cast<uint64_t>(p);
  }
  counts[index] += count;
}

}  // namespace halvex::query::grid
