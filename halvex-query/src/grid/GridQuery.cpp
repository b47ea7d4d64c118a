/*
 * Answers grid requests by walking the stored cells of the trie and adding their counts into a
 * flat array. The constructor decodes the buffer once; getGrid then validates the axes, resolves
 * them into partitions, checks the size of the grid and finally counts. Axes with an infinite end
 * also need the data's extent, which takes a separate walk whose result is kept in the shared
 * ExtentCache.
 */
#include "grid/GridQuery.h"

#include <limits>
#include <stdexcept>
#include <utility>

#include "shared/QueryFrame.h"

namespace halvex::query::grid {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

bool hasInfiniteEnd(const GridAxisSpec& a) { return a.min == -kInf || a.max == kInf; }

}  // namespace

// A once_flag can be neither copied nor moved; keeping the cache behind a pointer lets the query
// be moved without losing computed extents.
GridQuery::GridQuery(std::vector<uint8_t> buffer) : extents_(std::make_shared<ExtentCache>()) {
  core::io::HalvexReader reader;
  reader.read(buffer);
  dims_ = reader.getDims();
  bit_length_ = reader.getBitLength();
  header_ = reader.getHeader();
  trie_ = reader.takeTrie();
  std::vector<uint8_t>().swap(buffer);
}

bool GridQuery::supported() const { return dims_ >= 2 && dims_ <= 4 && bit_length_ == 12; }

void GridQuery::ensureExtents() const {
  ExtentCache& cache = *extents_;
  // Concurrent callers wait for the first to finish. If the walk throws, the flag stays unset and
  // the next call starts again from the reset values.
  std::call_once(cache.once, [&] {
    for (int i = 0; i < 4; ++i) {
      // Inverted infinities let the first value seen replace both bounds.
      cache.min[i] = kInf;
      cache.max[i] = -kInf;
      cache.has_value[i] = false;
    }
    if (supported()) computeExtents(dims_, trie_, keyEdgeTable(), cache);
  });
}

GridResult GridQuery::getGrid(const std::vector<GridAxisSpec>& axes, uint64_t max_cells) const {
  // A payload the reader refused has no counts to answer with.
  if (!core::io::holdsRoot(trie_)) throw std::runtime_error(shared::kTrieNotInitialized);
  if (!supported()) throw std::runtime_error("Unsupported dimensions or bit length.");
  validateAxes(axes, dims_, max_cells);
  bool needExtents = false;
  for (const GridAxisSpec& a : axes) needExtents = needExtents || hasInfiniteEnd(a);
  // Must precede the reads of extents_ below; finite axes skip this full walk.
  if (needExtents) ensureExtents();
  const KeyEdgeTable& table = keyEdgeTable();

  std::vector<AxisPartition> resolved;
  resolved.reserve(axes.size());
  for (std::size_t i = 0; i < axes.size(); ++i) {
    AxisExtent extent{kInf, -kInf, false};
    if (hasInfiniteEnd(axes[i])) extent = {extents_->min[i], extents_->max[i], extents_->has_value[i]};
    resolved.push_back(buildAxisPartitions(axes[i], table, extent));
  }

  GridResult result;
  result.dims = static_cast<uint16_t>(dims_);
  std::vector<uint64_t> partitionCounts;
  bool empty = false;
  for (const AxisPartition& axis : resolved) {
    result.axis_intervals.push_back(axis.intervals);
    partitionCounts.push_back(axis.intervals.size());
    empty = empty || axis.intervals.empty();
  }
  uint64_t cells = 1;
  for (uint64_t c : partitionCounts) {
    // An empty axis is left out of the product, which also avoids dividing by zero.
    if (c == 0) continue;
    // Dividing avoids overflow in the product. With max_cells = 1000 and axes of 20 and 60
    // partitions, 20 > 1000 / 60 = 16, so the request is refused before counts is allocated.
    if (cells > max_cells / c) throw std::runtime_error("grid cell count exceeds max_cells");
    cells *= c;
  }
  // With an empty axis no cell can match, so the intervals are returned with counts left empty.
  if (empty) return result;

  std::vector<uint64_t> counts(cells, 0);
  countCells(dims_, trie_, table, resolved, partitionCounts, counts);
  result.counts = std::move(counts);
  return result;
}

void widenExtents(ExtentCache& cache, const CellCoordinates& coords, int32_t dims) {
  for (int32_t i = 0; i < dims; ++i) {
    const CellCoordinate& c = coords[static_cast<std::size_t>(i)];
    double v;
    if (c.kind == kCoordFinite) {
      v = c.value;
    } else if (c.kind == kCoordZero) {
      v = 0.0;
    } else {
      // Infinite coordinates have their own partitions and must not stretch the finite extent.
      continue;
    }
    cache.has_value[i] = true;
    if (v < cache.min[i]) cache.min[i] = v;
    if (v > cache.max[i]) cache.max[i] = v;
  }
}

void computeExtents(int32_t dims, const core::io::HalvexType& trie, const KeyEdgeTable& table, ExtentCache& cache) {
  forEachCell(dims, trie, table, [&](const CellCoordinates& coords, uint32_t) { widenExtents(cache, coords, dims); });
}

void countCells(int32_t dims, const core::io::HalvexType& trie, const KeyEdgeTable& table,
                const std::vector<AxisPartition>& axes, const std::vector<uint64_t>& partition_counts,
                std::vector<uint64_t>& counts) {
  // A cell outside the partitions on one axis is dropped entirely. On a 3 by 4 grid, partitions
  // (2, 1) add to index 2 * 4 + 1 = 9.
  forEachCell(dims, trie, table, [&](const CellCoordinates& coords, uint32_t count) {
    addCellCount(coords, count, axes, partition_counts, counts);
  });
}

}  // namespace halvex::query::grid
