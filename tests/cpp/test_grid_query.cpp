// Grid query: cell walks of 2DxP, 3DxP and 4DxP tries against a count over the rows, extents, caps, failures.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PreciseTries.h"
#include "common/QuenArray.h"
#include "grid/CellWalk.h"
#include "grid/GridQuery.h"
#include "schema/trie1d/1DxP.h"
#include "schema/trie2d/2DxF.h"

using ::halvex::core::serdes::makeZeroNode;

using namespace halvex::query::grid;
using precise_test::Row;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Index of the partition whose bounds hold v, -1 for none (NaN is in none).
int64_t partitionHolding(const std::vector<GridInterval>& axis, double v) {
  for (std::size_t i = 0; i < axis.size(); ++i) {
    const GridInterval& g = axis[i];
    const bool aboveLower = v > g.lower || (v == g.lower && g.lower_inclusive);
    const bool belowUpper = v < g.upper || (v == g.upper && g.upper_inclusive);
    if (aboveLower && belowUpper) return static_cast<int64_t>(i);
  }
  return -1;
}

// Counts every row in the cell whose partitions hold its values, using only the resolved intervals.
template <std::size_t D>
std::vector<uint64_t> countRows(const std::vector<Row<D>>& rows, const GridResult& result, uint64_t& covered) {
  uint64_t cells = 1;
  for (const auto& axis : result.axis_intervals) cells *= axis.size();
  std::vector<uint64_t> counts(cells, 0);
  covered = 0;
  for (const Row<D>& row : rows) {
    uint64_t index = 0;
    bool inside = true;
    for (std::size_t d = 0; d < D && inside; ++d) {
      const int64_t p = partitionHolding(result.axis_intervals[d], row[d]);
      inside = p >= 0;
      index = index * result.axis_intervals[d].size() + static_cast<uint64_t>(p < 0 ? 0 : p);
    }
    if (inside) {
      ++counts[index];
      ++covered;
    }
  }
  return counts;
}

const std::vector<std::vector<GridAxisSpec>> kAxisSets = {
    // finite linear ranges, one of them straddling zero
    {{0.5, 40.0, 9}, {-5.0, 60.0, 7}, {-90.0, -1.0, 5}, {-3.0, 100.0, 4}},
    // infinite ends: extents, infinity partitions and the zero partition
    {{-kInf, kInf, 6}, {-kInf, kInf, 5}, {-kInf, kInf, 4}, {-kInf, kInf, 3}},
    // multiplicative axes, finite and open at the top
    {{0.1, 1000.0, 8, GridScaling::Multiplicative},
     {1.0, kInf, 6, GridScaling::Multiplicative},
     {-kInf, 0.0, 3},
     {0.01, 500.0, 5, GridScaling::Multiplicative}},
    // single steps and a range that misses most of the data
    {{2.0, 3.0, 1}, {-kInf, 20.0, 1}, {-30.0, kInf, 2}, {1.0, 40.0, 1}},
};

template <std::size_t D>
void expectRowCounts(uint64_t seed) {
  std::mt19937_64 rng(seed);
  const std::vector<Row<D>> rows = precise_test::correlatedRows<D>(rng, 6000);
  const GridQuery query(precise_test::bufferOfRows<D>(rows));
  for (std::size_t set = 0; set < kAxisSets.size(); ++set) {
    SCOPED_TRACE("axis set " + std::to_string(set));
    const std::vector<GridAxisSpec> axes(kAxisSets[set].begin(), kAxisSets[set].begin() + D);
    const GridResult result = query.getGrid(axes, 100000000);
    uint64_t covered = 0;
    const std::vector<uint64_t> expected = countRows<D>(rows, result, covered);
    EXPECT_EQ(result.counts, expected);
    EXPECT_EQ(std::accumulate(result.counts.begin(), result.counts.end(), uint64_t{0}), covered);
    EXPECT_GT(covered, 0u);
  }
}

}  // namespace

TEST(GridQuery, CountsAgreeWithRowsMappedThroughThePartitions2D) { expectRowCounts<2>(11); }
TEST(GridQuery, CountsAgreeWithRowsMappedThroughThePartitions3D) { expectRowCounts<3>(12); }
TEST(GridQuery, CountsAgreeWithRowsMappedThroughThePartitions4D) { expectRowCounts<4>(13); }

// Four regular dimensions make a 40-bit cell key: the codes of 1.0 (magnitude 15) fill its top bits.
TEST(GridQuery, FourDimensionalKeysKeepTheirTopBits) {
  const Row<4> ones{1.0, 1.0, 1.0, 1.0};
  const Row<4> mixed{1.0, 1000.0, 0.001, -1.0};
  auto root = makeZeroNode<Root4DxP>();
  precise_test::addRow<4>(*root, ones, 3);
  precise_test::addRow<4>(*root, mixed, 5);
  const GridQuery query(precise_test::bufferOf<4>(*root));
  const GridAxisSpec axis{-kInf, kInf, 1};
  const GridResult r = query.getGrid({axis, axis, axis, axis}, 1000);
  EXPECT_EQ(query.extents().max[0], 1.0);
  EXPECT_EQ(query.extents().min[1], 1.0);
  EXPECT_TRUE(query.extents().max[1] <= 1000.0 && query.extents().max[1] > 500.0) << query.extents().max[1];
  EXPECT_EQ(query.extents().min[3], -1.0);
  uint64_t covered = 0;
  EXPECT_EQ(r.counts, countRows<4>({ones, ones, ones, mixed, mixed, mixed, mixed, mixed}, r, covered));
  EXPECT_EQ(covered, 8u);
  // The walk's key of the all-ones cell, split back into its four codes.
  const auto codes = splitKey(precise_test::combineCodes({960, 960, 960, 960}), 4);
  EXPECT_EQ(codes, (Codes{960, 960, 960, 960}));
}

TEST(GridQuery, SpecialCellsAndNaN) {
  auto root = makeZeroNode<Root3DxP>();
  precise_test::addRow<3>(*root, {0.0, kInf, -kInf}, 4);      // no regular dimension: a root-only cell
  precise_test::addRow<3>(*root, {kNaN, 2.0, 3.0}, 7);        // never counted
  precise_test::addRow<3>(*root, {2.0, kNaN, kNaN}, 9);       // never counted
  precise_test::addRow<3>(*root, {2.0, 0.0, -kInf}, 2);
  const GridQuery query(precise_test::bufferOf<3>(*root));
  const GridAxisSpec all{-kInf, kInf, 2};
  const GridResult r = query.getGrid({all, all, all}, 1000);
  EXPECT_EQ(std::accumulate(r.counts.begin(), r.counts.end(), uint64_t{0}), 6u);
  // Extents come from the cells without NaN: dimension 2 holds only zero (and +inf), dimension 3 only -inf.
  const ExtentCache& e = query.extents();
  EXPECT_TRUE(e.has_value[0] && e.has_value[1]);
  EXPECT_FALSE(e.has_value[2]);
  EXPECT_EQ(e.min[0], 0.0);
  EXPECT_EQ(e.max[0], 2.0);
  EXPECT_EQ(e.min[1], 0.0);
  EXPECT_EQ(e.max[1], 0.0);
  ASSERT_EQ(r.axis_intervals[2].size(), 2u);  // NegInf, PosInf
  // Finite axes drop what lies outside them: -inf rows need an axis open at -inf.
  const GridResult finite = query.getGrid({{0.0, 5.0, 2}, {0.0, 5.0, 2}, {-5.0, 5.0, 2}}, 1000);
  EXPECT_EQ(std::accumulate(finite.counts.begin(), finite.counts.end(), uint64_t{0}), 0u);
}

TEST(GridQuery, ExtentsAreComputedOnFirstNeedOnly) {
  auto root = makeZeroNode<Root2DxP>();
  precise_test::addRow<2>(*root, {2.51, -7.0});
  precise_test::addRow<2>(*root, {2.52, 4.0});
  const GridQuery query(precise_test::bufferOf<2>(*root));
  query.getGrid({{0.0, 5.0, 2}, {0.0, 5.0, 2}}, 100);
  EXPECT_FALSE(query.extents().has_value[0]);  // finite ends: nothing computed
  EXPECT_EQ(query.extents().min[0], 0.0);
  const GridResult r = query.getGrid({{-kInf, kInf, 4}, {0.0, 5.0, 2}}, 100);
  EXPECT_TRUE(query.extents().has_value[0]);
  EXPECT_EQ(query.extents().min[0], 2.5);
  EXPECT_EQ(query.extents().max[0], 2.5);
  EXPECT_EQ(query.extents().min[1], -7.0);
  ASSERT_EQ(r.axis_intervals[0].size(), 3u);
  EXPECT_EQ(r.axis_intervals[0][1].lower, 2.5);
  EXPECT_EQ(r.axis_intervals[0][1].upper, 2.53125);
  query.ensureExtents();
  EXPECT_EQ(query.extents().max[1], 4.0);
}

TEST(GridQuery, RowMajorCountsAndMaterializedRows) {
  auto root = makeZeroNode<Root2DxP>();
  precise_test::addRow<2>(*root, {4.0, 4.1});
  const GridQuery query(precise_test::bufferOf<2>(*root));
  // x: [2, 4) and the edge [4, 4.125); y: [2, 3), [3, 4) and the edge [4, 4.125).
  const GridResult r = query.getGrid({{2.0, 4.0, 1}, {2.0, 4.0, 2}}, 100);
  ASSERT_EQ(r.shape(), (std::vector<uint64_t>{2, 3}));
  EXPECT_EQ(r.counts, (std::vector<uint64_t>{0, 0, 0, 0, 0, 1}));
  const std::vector<GridCell> cells = r.materializeRows();
  ASSERT_EQ(cells.size(), 6u);
  for (std::size_t t = 0; t < cells.size(); ++t) {
    EXPECT_EQ(cells[t].count, r.counts[t]);
    ASSERT_EQ(cells[t].bounds.size(), 2u);
    EXPECT_EQ(cells[t].bounds[0].lower, r.axis_intervals[0][t / 3].lower);
    EXPECT_EQ(cells[t].bounds[1].lower, r.axis_intervals[1][t % 3].lower);
  }
}

TEST(GridQuery, ProjectedCellCap) {
  auto root = makeZeroNode<Root2DxP>();
  precise_test::addRow<2>(*root, {2.5, 2.5});
  const GridQuery query(precise_test::bufferOf<2>(*root));
  const std::vector<GridAxisSpec> axes{{2.0, 3.0, 4}, {2.0, 3.0, 2}};  // 5 x 3 partitions
  EXPECT_EQ(query.getGrid(axes, 15).counts.size(), 15u);
  try {
    query.getGrid(axes, 14);
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "grid cell count exceeds max_cells");
  }
  // An axis without partitions is left out of the product and empties the counts.
  const double gap = 1e-320;
  const GridResult empty = query.getGrid({{2.0, 3.0, 4}, {gap, 2 * gap, 2}}, 5);
  EXPECT_EQ(empty.shape(), (std::vector<uint64_t>{5, 0}));
  EXPECT_TRUE(empty.counts.empty());
  EXPECT_TRUE(empty.materializeRows().empty());
}

TEST(GridQuery, RefusedBuffersAndDamagedPayloads) {
  std::vector<double> values{1.0, 2.0, 3.0};
  const QuenArray column{values.data(), static_cast<int32_t>(values.size()), Quen_dtype::Double};
  const std::vector<std::vector<uint8_t>> unsupported = {generate_1DxP(column, true),
                                                         generate_2DxF(column, column, true)};
  for (const auto& buffer : unsupported) {
    const GridQuery query(buffer);
    try {
      query.getGrid({}, 0);  // refused before the axes are looked at
      ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Unsupported dimensions or bit length.");
    }
  }
  // A payload cut inside its root record reads back as a null root: refused, never answered with zero counts.
  auto root = makeZeroNode<Root3DxP>();
  precise_test::addRow<3>(*root, {2.0, 3.0, 4.0});
  std::vector<uint8_t> buffer = precise_test::bufferOf<3>(*root);
  buffer.resize(49 + 100);
  const GridQuery query(buffer);
  const GridAxisSpec all{-kInf, kInf, 3};
  try {
    (void)query.getGrid({all, all, {1.0, 5.0, 2}}, 1000);
    ADD_FAILURE() << "a damaged payload was answered";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Trie node not initialized.");
  }
  EXPECT_FALSE(query.extents().has_value[2]);
}
