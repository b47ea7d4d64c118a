// Bounding-box query: the stored-cell passes against the per-cell lookup from the root, index conversion and
// widening, and the count range.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PreciseTries.h"
#include "bounding-box/BoundingBox.h"
#include "common/QuenArray.h"
#include "schema/trie2d/2DxP.h"
#include "schema/trie3d/3DxP.h"

using ::halvex::core::serdes::makeZeroNode;

using namespace halvex::query::bounding_box;
using precise_test::Row;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// The position before the first one, -1, as it appears in an unsigned 32-bit index.
constexpr uint32_t kMinusOne = 4294967295u;

// Turns rows into columns and runs the generator for D dimensions. The arrays point into `cols`
// without owning the data, so `cols` has to stay alive and unchanged until the generator returns.
// That is also why the pointers are taken after all rows have been added.
template <std::size_t D>
std::vector<uint8_t> generated(const std::vector<Row<D>>& rows) {
  std::array<std::vector<double>, D> cols;
  for (const Row<D>& r : rows)
    for (std::size_t d = 0; d < D; ++d) cols[d].push_back(r[d]);
  std::array<QuenArray, D> q;
  for (std::size_t d = 0; d < D; ++d)
    q[d] = QuenArray{cols[d].data(), static_cast<int32_t>(cols[d].size()), Quen_dtype::Double};
  if constexpr (D == 2) return generate_2DxP(q[0], q[1], true);
  if constexpr (D == 3) return generate_3DxP(q[0], q[1], q[2], true);
}

// The first half of a result is the inner box and the second half the outer one, each with its
// coordinates and its count. Coordinates are compared exactly, which works for infinities, but a
// NaN would count as a difference.
void expectSame(const BoxCounts2D& a, const BoxCounts2D& b) {
  const auto same = [](const BoundingBoxCoordinate2D& p, const BoundingBoxCoordinate2D& q) {
    return p.min_x == q.min_x && p.max_x == q.max_x && p.min_y == q.min_y && p.max_y == q.max_y;
  };
  EXPECT_EQ(a.first.second, b.first.second);
  EXPECT_EQ(a.second.second, b.second.second);
  EXPECT_TRUE(same(a.first.first, b.first.first));
  EXPECT_TRUE(same(a.second.first, b.second.first));
}

void expectSame(const BoxCounts3D& a, const BoxCounts3D& b) {
  const auto same = [](const BoundingBoxCoordinate3D& p, const BoundingBoxCoordinate3D& q) {
    return p.min_x == q.min_x && p.max_x == q.max_x && p.min_y == q.min_y && p.max_y == q.max_y &&
           p.min_z == q.min_z && p.max_z == q.max_z;
  };
  EXPECT_EQ(a.first.second, b.first.second);
  EXPECT_EQ(a.second.second, b.second.second);
  EXPECT_TRUE(same(a.first.first, b.first.first));
  EXPECT_TRUE(same(a.second.first, b.second.first));
}

// One dimension of a test box: a range of `width` positions starting at the position of `at`, with its ends on
// edges, between edges, or special.
struct Side {
  double lo, hi;
};

// The position of `at` must have a neighbour below it, and `width` + 1 positions above it must
// exist, because the midpoints use those edges. Entry 4 has its ends reversed, and entries 5 and 6
// have a NaN minimum and maximum. Callers refer to entries by index, so the order matters. Halving
// the negative first edge gives an end just inside the table.
std::vector<Side> sides(const halvex::query::meta::Histogram& h, double at, int width) {
  const uint64_t p = h.binIndexOf(at);
  const double e0 = h.edgeAt(p), e1 = h.edgeAt(p + width);
  const double mid0 = (h.edgeAt(p - 1) + e0) / 2, mid1 = (e1 + h.edgeAt(p + width + 1)) / 2;
  return {{e0, e1}, {mid0, mid1}, {e0, mid1}, {mid0, e1}, {e1, e0}, {kNaN, e1}, {e0, kNaN},
          {-kInf, h.edgeAt(0) / 2}, {h.edgeAt(4094), kInf}, {h.edgeAt(4095) * 2 > h.edgeAt(4095) ? h.edgeAt(4095) : e1, 1e308},
          {kInf, kInf}, {-kInf, -kInf}};
}

}  // namespace

// Boxes small enough to enumerate, over generated correlated data with special values: the stored-cell passes
// give the counts and boxes of the per-cell lookup.
TEST(BoundingBox, StoredCellPassesAgreeWithPerCellLookup2D) {
  std::mt19937_64 rng(21);
  const BoundingBox q(generated<2>(precise_test::correlatedRows<2>(rng, 8000)));
  const auto& h = *q.histogram();
  // The widths differ between x and y, so a mix-up of the two dimensions cannot cancel out.
  const std::vector<Side> xs = sides(h, 2.0, 40), ys = sides(h, 3.0, 25);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    for (std::size_t j = 0; j < ys.size(); ++j) {
      SCOPED_TRACE("x side " + std::to_string(i) + ", y side " + std::to_string(j));
      const BoundingBoxCoordinate2D box(xs[i].lo, xs[i].hi, ys[j].lo, ys[j].hi);
      expectSame(q.getCounts(box), q.countBox2DPerCell(box));
    }
  }
}

TEST(BoundingBox, StoredCellPassesAgreeWithPerCellLookup3D) {
  std::mt19937_64 rng(22);
  const BoundingBox q(generated<3>(precise_test::correlatedRows<3>(rng, 8000)));
  const auto& h = *q.histogram();
  const std::vector<Side> xs = sides(h, 2.0, 12), ys = sides(h, 3.0, 10), zs = sides(h, -6.0, 8);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    for (std::size_t k = 0; k < zs.size(); ++k) {
      // Two y sides are enough to keep the run short: entry 1 has both ends between edges, and
      // entry 4 has them reversed.
      for (std::size_t j : {1u, 4u}) {
        if (i == 5 && k == 5) continue;  // a NaN minimum spans half the table: too many cells for two dimensions
        SCOPED_TRACE("x side " + std::to_string(i) + ", y side " + std::to_string(j) + ", z side " +
                     std::to_string(k));
        const BoundingBoxCoordinate3D box(xs[i].lo, xs[i].hi, ys[j].lo, ys[j].hi, zs[k].lo, zs[k].hi);
        expectSame(q.getCounts3D(box), q.countBox3DPerCell(box));
      }
    }
  }
}

// A box over everything counts exactly the rows whose values are all regular; its outer pair is its inner pair.
TEST(BoundingBox, FullBoxCountsTheRegularRows) {
  std::mt19937_64 rng(23);
  const std::vector<Row<3>> rows = precise_test::correlatedRows<3>(rng, 30000);
  uint64_t regular = 0;
  double min_x = kInf, max_x = -kInf;
  for (const Row<3>& r : rows) {
    bool all = true;
    // isfinite turns away NaN and both infinities; the comparison with 0 turns away both zeros.
    for (double v : r) all = all && std::isfinite(v) && v != 0;
    if (!all) continue;
    ++regular;
    min_x = std::min(min_x, r[0]);
    max_x = std::max(max_x, r[0]);
  }
  const BoundingBox q3(generated<3>(rows));
  const auto [inner, outer] = q3.getCounts3D({-kInf, kInf, -kInf, kInf, -kInf, kInf});
  EXPECT_EQ(inner.second, regular);
  EXPECT_EQ(outer.second, regular);
  // The reported coordinates are bin edges, not row values, so they are compared with
  // inequalities.
  EXPECT_LE(inner.first.min_x, min_x);
  EXPECT_LE(inner.first.max_x, max_x);
  EXPECT_EQ(outer.first.max_x, inner.first.max_x);

  std::vector<Row<2>> rows2;
  // Keeps x and z and drops y. A row with a special y can be regular here, so the regular rows are
  // counted again.
  for (const Row<3>& r : rows) rows2.push_back({r[0], r[2]});
  uint64_t regular2 = 0;
  for (const Row<2>& r : rows2) regular2 += std::isfinite(r[0]) && std::isfinite(r[1]) && r[0] != 0 && r[1] != 0;
  const BoundingBox q2(generated<2>(rows2));
  const auto [inner2, outer2] = q2.getCounts({-kInf, kInf, -kInf, kInf});
  EXPECT_EQ(inner2.second, regular2);
  EXPECT_EQ(outer2.second, regular2);
  EXPECT_EQ(outer2.first.min_y, inner2.first.min_y);
}

TEST(BoundingBox, CoordinatesToIndicesAndWidening) {
  auto root = makeZeroNode<Root2DxP>();
  precise_test::addRow<2>(*root, {2.0, 2.0});
  const BoundingBox q(precise_test::bufferOf<2>(*root));
  const auto& h = *q.histogram();
  const auto n = static_cast<uint32_t>(h.binCount());
  const uint32_t p2 = static_cast<uint32_t>(h.binIndexOf(2.0));
  const double last = h.edgeAt(n - 1), beforeLast = h.edgeAt(n - 2);
  // The lower index is the first edge at or above the minimum, and the upper index the last edge
  // at or below the maximum. The edges after 2.0 are 2.03125 and 2.0625, so 2.01 to 2.05 gives p2
  // + 1 for both. Widening moves an end without a match by one position, here to p2 and p2 + 2.
  struct Case {
    const char* name;
    double lo, hi;
    uint32_t lower, upper;
    bool min_match, max_match;
    uint32_t outer_lower, outer_upper;  // 2-D widening of these indices
  };
  const std::vector<Case> cases = {
      {"edges", 2.0, 2.03125, p2, p2 + 1, true, true, p2, p2 + 1},
      {"between edges", 2.01, 2.05, p2 + 1, p2 + 1, false, false, p2, p2 + 2},
      {"everything", -kInf, kInf, 0, n - 1, true, true, 0, n - 1},
      {"below every edge", -kInf, h.edgeAt(0) * 2, 0, kMinusOne, true, false, 0, 0},
      {"max -inf", 2.0, -kInf, p2, kMinusOne, true, false, p2, 0},
      {"min +inf", kInf, kInf, n, n - 1, true, true, n, n - 1},
      {"finite max above the last edge", 2.0, 1.7e308, p2, n - 1, true, false, p2, n},
      {"max between the last two edges", 2.0, (last + beforeLast) / 2, p2, n - 2, true, true, p2, n - 2},
      {"NaN min and max", kNaN, kNaN, 0, 0, true, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoundingBoxBinIndices2D idx, wide;
    q.toBinIndices2D({c.lo, c.hi, c.lo, c.hi}, idx);
    EXPECT_EQ(idx.min_x, c.lower);
    EXPECT_EQ(idx.max_x, c.upper);
    EXPECT_EQ(idx.min_y, c.lower);
    EXPECT_EQ(idx.is_x_min_match(), c.min_match);
    EXPECT_EQ(idx.is_x_max_match(), c.max_match);
    EXPECT_EQ(idx.is_perfect_match(), c.min_match && c.max_match);
    q.widenBinIndices2D(idx, wide);
    EXPECT_EQ(wide.min_x, c.outer_lower);
    EXPECT_EQ(wide.max_x, c.outer_upper);
  }
  // 3-D widening ignores the flags: one position out unless at the first or last position.
  BoundingBoxBinIndices3D in(0, kMinusOne, n, n - 1, 7, 9), out;
  in.x_min_match_flag();
  q.widenBinIndices3D(in, out);
  // The minimum 0 and the maximum n - 1 stay where they are, the wrapped -1 becomes 0, n becomes n
  // - 1, and 7 to 9 becomes 6 to 10.
  EXPECT_EQ(std::vector<uint32_t>({out.min_x, out.max_x, out.min_y, out.max_y, out.min_z, out.max_z}),
            std::vector<uint32_t>({0, 0, n - 1, n - 1, 6, 10}));
}

// The outer 2-D range may reach position binCount(): nothing is looked up there.
TEST(BoundingBox, OuterRangePastTheLastPosition) {
  auto root = makeZeroNode<Root2DxP>();
  precise_test::addRow<2>(*root, {1.5e307, 2.0}, 3);   // x in the last bin
  precise_test::addRow<2>(*root, {1.5e307, 2.04}, 4);  // y one bin above the box
  const BoundingBox q(precise_test::bufferOf<2>(*root));
  // The maximum of x lies above the last edge, so widening takes its index to binCount(). In y,
  // the inner range ends at the bin of 2.0; the outer one adds the next bin, which starts at
  // 2.03125 and holds the 2.04 row, so the count goes from 3 to 3 + 4 = 7.
  const BoundingBoxCoordinate2D box(1e300, 1.7e308, 2.0, 2.02);
  const auto [inner, outer] = q.getCounts(box);
  EXPECT_EQ(inner.second, 3u);
  EXPECT_EQ(outer.second, 7u);
  EXPECT_EQ(outer.first.max_x, kInf);
  expectSame(q.getCounts(box), q.countBox2DPerCell(box));
}

// Totals are 64-bit: cells of 32-bit counts add up past 2^32 - 1, inner and outer, in two and three dimensions.
TEST(BoundingBox, TotalsPastTheCellCountRangeAreReturned) {
  auto root2 = makeZeroNode<Root2DxP>();
  precise_test::addRow<2>(*root2, {2.0, 2.0}, 4000000000u);
  precise_test::addRow<2>(*root2, {3.0, 3.0}, 4000000000u);
  const BoundingBox q2(precise_test::bufferOf<2>(*root2));
  EXPECT_EQ(q2.getCounts({2.0, 2.5, 2.0, 2.5}).first.second, 4000000000u);
  // The upper index is inclusive, so a maximum of exactly 3.0 takes in the bin that starts there.
  // Each cell fits in 32 bits, but their sum of 8000000000 does not.
  const auto [inner2, outer2] = q2.getCounts({2.0, 3.0, 2.0, 3.0});
  EXPECT_EQ(inner2.second, 8000000000u);
  EXPECT_EQ(outer2.second, 8000000000u);
  expectSame(q2.getCounts({2.0, 3.0, 2.0, 3.0}), q2.countBox2DPerCell({2.0, 3.0, 2.0, 3.0}));

  auto root3 = makeZeroNode<Root3DxP>();
  precise_test::addRow<3>(*root3, {2.0, 2.0, 2.0}, 4294967295u);
  precise_test::addRow<3>(*root3, {0.5, 2.0, 2.0}, 1u);  // another root slot: its count stays in range
  const BoundingBox q3(precise_test::bufferOf<3>(*root3));
  const auto [inner3, outer3] = q3.getCounts3D({0.5, 2.01, 2.0, 2.01, 2.0, 2.01});
  // 4294967295 + 1 is 2^32, which a 32-bit total would wrap to 0.
  EXPECT_EQ(inner3.second, 4294967296u);
  EXPECT_EQ(outer3.second, 4294967296u);
}

TEST(BoundingBox, CellLookupFromTheRoot) {
  auto root = makeZeroNode<Root3DxP>();
  precise_test::addRow<3>(*root, {2.0, 3.0, 4.0}, 5);
  const std::vector<std::size_t> path = precise_test::pathOf<3>({2.0, 3.0, 4.0});
  // The first path entry is the root slot and is passed separately; the other three are packed as
  // 10-bit indices with the deepest level lowest. Widening the first one before the shift keeps it
  // in 64 bits.
  const uint64_t key = (uint64_t{path[1]} << 20) | (path[2] << 10) | path[3];
  const auto slot = static_cast<uint32_t>(path[0]);
  EXPECT_EQ(lookupCount3DxP(root.get(), key, slot), 5u);
  // Flipping the lowest bit selects the neighbouring slot in the deepest node, which is empty.
  // Flipping it in the root slot misses already at the root.
  EXPECT_EQ(lookupCount3DxP(root.get(), key ^ 1, slot), 0u);
  EXPECT_EQ(lookupCount3DxP(root.get(), key, slot ^ 1), 0u);
  // A present slot without its child counts as that slot.
  root->child[slot]->child[path[1]]->child[path[2]].reset();
  // The walk now ends one level higher and returns the count of the slot it reached, so the last
  // index no longer matters and the neighbour key gives 5 as well.
  EXPECT_EQ(lookupCount3DxP(root.get(), key ^ 1, slot), 5u);
  EXPECT_THROW(lookupCount3DxP(root.get(), key, 512), std::out_of_range);
  try {
    lookupCount2DxP(nullptr, 0, 0);
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Node is null.");
  }
  // The 2-D root has slots 0 to 63, so 64 is the first one out of range, as 512 is for the 3-D
  // root.
  EXPECT_THROW(lookupCount2DxP(makeZeroNode<Root2DxP>().get(), 0, 64), std::out_of_range);
}
