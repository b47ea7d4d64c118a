// Grid axes: the key edge table, axis validation and the resolution of one axis into partitions.

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/KeyDecoder.h"
#include "grid/AxisPartitions.h"
#include "grid/KeyEdgeTable.h"

using namespace halvex::query::grid;

namespace {

// Checks how one grid axis is cut into partitions, starting from the table that gives each 12-bit
// key its value and bin. The table test fixes the bin order and bounds that the partition tests
// rely on. Those tests then build axes from a spec, the table and a data extent, and compare
// intervals, the index of zero and the lookup of coordinates with expected results. Separate tests
// cover the step arithmetic and the errors, some raised on the spec alone and some only once
// infinite ends are resolved.
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// The ends are inverted and the flag is false, so this extent offers no finite value to stand in
// for an infinite axis end.
constexpr AxisExtent kNoExtent{kInf, -kInf, false};
constexpr auto F = IntervalKind::Finite;
constexpr auto N = IntervalKind::NegInf;
constexpr auto P = IntervalKind::PosInf;

// Expected form of one partition. Bounds are compared exactly, so the literals in the cases must
// be representable doubles, as 2.03125 is.
struct Iv {
  IntervalKind kind;
  double lower, upper;
  bool lower_inclusive, upper_inclusive, is_edge;
};

// Positive bins [v, next), negative bins (previous, v].
Iv pos(double lo, double hi, bool edge = false) { return {F, lo, hi, true, false, edge}; }
// The closed end is the upper one, the mirror of pos(), because a negative key's bin reaches from
// the previous key up to its own value.
Iv neg(double lo, double hi, bool edge = false) { return {F, lo, hi, false, true, edge}; }
const Iv kNegInf{N, -kInf, -kInf, true, true, false};
const Iv kPosInf{P, kInf, kInf, true, true, false};
const Iv kZero{F, 0.0, 0.0, true, true, false};

// Labels failures only. std::to_string prints six decimals, so a bound such as 1e-300 shows as
// 0.000000 even though the comparison itself is exact.
std::string show(const GridInterval& g) {
  return std::to_string(static_cast<int>(g.kind)) + (g.lower_inclusive ? "[" : "(") + std::to_string(g.lower) +
         ", " + std::to_string(g.upper) + (g.upper_inclusive ? "]" : ")") + (g.is_edge ? " edge" : "");
}

// The size check must be fatal, since the loop indexes both lists by the same i. A fatal failure
// leaves only this helper, so the calling test goes on to its next case.
void expectIntervals(const AxisPartition& axis, const std::vector<Iv>& expected) {
  ASSERT_EQ(axis.intervals.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const GridInterval& g = axis.intervals[i];
    const Iv& e = expected[i];
    SCOPED_TRACE("partition " + std::to_string(i) + " " + show(g));
    EXPECT_EQ(g.kind, e.kind);
    EXPECT_EQ(g.lower, e.lower);
    EXPECT_EQ(g.upper, e.upper);
    EXPECT_EQ(g.lower_inclusive, e.lower_inclusive);
    EXPECT_EQ(g.upper_inclusive, e.upper_inclusive);
    EXPECT_EQ(g.is_edge, e.is_edge);
  }
}

// Smallest positive and largest negative key value: the gap around zero lies between them.
double smallestPositive(const KeyEdgeTable& t) {
  // Walks the keys in ascending value order, so the first positive value met is the smallest. The
  // result is 0 if there is none, which the caller has to rule out.
  for (int p = 0; p < kKeyCount; ++p)
    if (t.value[t.order[p]] > 0) return t.value[t.order[p]];
  return 0;
}

}  // namespace

TEST(KeyEdgeTable, BinsTileTheLineAroundTheGapAtZero) {
  const KeyEdgeTable& t = keyEdgeTable();
  // Comparing addresses shows that repeated calls return the same table object.
  EXPECT_EQ(&t, &keyEdgeTable());
  int negatives = 0;
  for (int p = 0; p < kKeyCount; ++p) {
    const int k = t.order[p];
    EXPECT_EQ(t.value[k], decodeKey(k, 12));
    ASSERT_TRUE(std::isfinite(t.value[k]) && t.value[k] != 0);
    // A strict rise also rules out duplicates: no key can appear twice in the order. It is fatal
    // because the bounds below are checked against the neighbours in this order.
    if (p > 0) ASSERT_LT(t.value[t.order[p - 1]], t.value[k]);
    if (t.value[k] < 0) {
      ++negatives;
      EXPECT_EQ(t.upper[k], t.value[k]);
      EXPECT_FALSE(t.lower_inclusive[k]);
      EXPECT_TRUE(t.upper_inclusive[k]);
      // The most negative bin has no previous key and so extends to -infinity. The negative bin
      // nearest zero stops at its own value, which leaves the gap open.
      EXPECT_EQ(t.lower[k], p == 0 ? -kInf : t.value[t.order[p - 1]]);
    } else {
      EXPECT_EQ(t.lower[k], t.value[k]);
      EXPECT_TRUE(t.lower_inclusive[k]);
      EXPECT_FALSE(t.upper_inclusive[k]);
      // The largest key's bin runs to +infinity, so all finite values beyond it still have a bin.
      EXPECT_EQ(t.upper[k], p == kKeyCount - 1 ? kInf : t.value[t.order[p + 1]]);
    }
  }
  // Together with the ascending order, this puts the negative keys at positions 0 to 2047 and the
  // gap just before position 2048.
  EXPECT_EQ(negatives, 2048);
}

// A zero_index of -1 means that no partition holds zero. An empty expected list can also belong to
// a case checked by shape instead of by exact bounds.
struct AxisCase {
  const char* name;
  GridAxisSpec spec;
  AxisExtent extent;
  std::vector<Iv> expected;
  int32_t zero_index;
};

TEST(AxisPartitions, WorkedExamples) {
  // Doubles just below 8 are 2^-50 apart, so -2^-51 + 8 is a tie that rounds to 8. A bin starting
  // at -tiny therefore counts as being at the midpoint of -8..8 and falls in the second step,
  // together with zero and the positive bins.
  const double tiny = std::ldexp(1.0, -51);
  // Bins are never split. For 2..3 in 4 steps the interior gives four partitions 0.25 wide, and
  // the bin [3, 3.03125), which holds the maximum but passes it, becomes a separate edge
  // partition. Steps that receive no bin vanish: 2..2.03125 asks for 4 but yields one interior
  // partition and one edge. An infinite end gets its own partition and takes its finite end from
  // the extent, while a finite end stays as given: -inf..16 with extent 1..3 divides 1..16.
  const std::vector<AxisCase> cases = {
      {"linear 2..3", {2.0, 3.0, 4},
       kNoExtent,
       {pos(2, 2.25), pos(2.25, 2.5), pos(2.5, 2.75), pos(2.75, 3), pos(3, 3.03125, true)},
       -1},
      {"multiplicative 1..16", {1.0, 16.0, 4, GridScaling::Multiplicative},
       kNoExtent,
       {pos(1, 2), pos(2, 4), pos(4, 8), pos(8, 16), pos(16, 17, true)},
       -1},
      {"negative -3..-2", {-3.0, -2.0, 4},
       kNoExtent,
       {neg(-3.03125, -3, true), neg(-3, -2.75), neg(-2.75, -2.5), neg(-2.5, -2.25), neg(-2.25, -2)},
       -1},
      {"inside one bin", {2.01, 2.02, 4}, kNoExtent, {pos(2, 2.03125, true)}, -1},
      {"one whole bin", {2.0, 2.03125, 4}, kNoExtent, {pos(2, 2.03125), pos(2.03125, 2.0625, true)}, -1},
      {"one step", {2.0, 3.0, 1}, kNoExtent, {pos(2, 3), pos(3, 3.03125, true)}, -1},
      {"zero only", {0.0, 0.0, 3}, kNoExtent, {kZero}, 0},
      {"both infinities, no data", {-kInf, kInf, 10}, kNoExtent, {kNegInf, kPosInf}, -1},
      {"+inf only", {kInf, kInf, 10}, {2.5, 2.5, true}, {kPosInf}, -1},
      {"-inf only", {-kInf, -kInf, 10}, {2.5, 2.5, true}, {kNegInf}, -1},
      {"min above the extent", {3.0, kInf, 10}, {2.5, 2.5, true}, {kPosInf}, -1},
      {"one-bin extent", {-kInf, kInf, 10}, {2.5, 2.5, true}, {kNegInf, pos(2.5, 2.53125, true), kPosInf}, -1},
      {"zero extent", {-kInf, kInf, 10}, {0.0, 0.0, true}, {kNegInf, kZero, kPosInf}, 1},
      {"step boundary at the gap", {-1e-300, 1e-300, 2},
       kNoExtent,
       {}, 2},  // checked by shape below
      {"double arithmetic -8..8", {-8.0, 8.0, 2},
       kNoExtent,
       {neg(-8.25, -8, true), neg(-8, -tiny), {F, -tiny, 8, false, false, false}, pos(8, 8.25, true)},
       2},
      {"multiplicative from the extent", {-kInf, 16.0, 4, GridScaling::Multiplicative},
       {1.0, 3.0, true},
       {kNegInf, pos(1, 2), pos(2, 4), pos(4, 8), pos(8, 16), pos(16, 17, true)},
       -1},
  };
  for (const AxisCase& c : cases) {
    SCOPED_TRACE(c.name);
    const AxisPartition axis = buildAxisPartitions(c.spec, keyEdgeTable(), c.extent);
    EXPECT_EQ(axis.zero_index, c.zero_index);
    // The bounds here depend on which keys lie near 1e-300, so only the layout is checked: two
    // negative partitions, the closed point zero at index 2, and two positive ones.
    if (std::string(c.name) == "step boundary at the gap") {
      ASSERT_EQ(axis.intervals.size(), 5u);
      const GridInterval& z = axis.intervals[2];
      EXPECT_TRUE(z.lower == 0 && z.upper == 0 && z.lower_inclusive && z.upper_inclusive && !z.is_edge);
      EXPECT_LT(axis.intervals[1].upper, 0);
      EXPECT_GT(axis.intervals[3].lower, 0);
      continue;
    }
    expectIntervals(axis, c.expected);
  }
}

TEST(AxisPartitions, KeysAndInfinitiesMapToTheirPartitions) {
  const KeyEdgeTable& t = keyEdgeTable();
  // Both ends are infinite, so the finite part comes from the extent -3..40. The infinity
  // partitions must then be the first and the last.
  const AxisPartition axis = buildAxisPartitions({-kInf, kInf, 7}, t, {-3.0, 40.0, true});
  EXPECT_EQ(axis.neg_inf_index, 0);
  EXPECT_EQ(axis.pos_inf_index, static_cast<int32_t>(axis.intervals.size()) - 1);
  EXPECT_EQ(partitionOf(axis, {kCoordNegInf, 0, -kInf}), axis.neg_inf_index);
  EXPECT_EQ(partitionOf(axis, {kCoordPosInf, 0, kInf}), axis.pos_inf_index);
  EXPECT_EQ(partitionOf(axis, {kCoordZero, 0, 0.0}), axis.zero_index);
  // 7 stands for a coordinate kind that the lookup does not know; it must give -1 and not fall
  // into some partition.
  EXPECT_EQ(partitionOf(axis, {7, 0, 0.0}), -1);
  // Every key lands in the partition whose bounds hold its value, or in none when no partition does.
  for (int k = 0; k < kKeyCount; ++k) {
    const double v = t.value[k];
    // An independent linear search over the bounds serves as the reference for partitionOf. It
    // stays at -1 for keys outside the axis, such as those far above 40.
    int32_t holder = -1;
    for (std::size_t i = 0; i < axis.intervals.size(); ++i) {
      const GridInterval& g = axis.intervals[i];
      if (g.kind != F) continue;
      const bool aboveLower = v > g.lower || (v == g.lower && g.lower_inclusive);
      const bool belowUpper = v < g.upper || (v == g.upper && g.upper_inclusive);
      if (aboveLower && belowUpper) holder = static_cast<int32_t>(i);
    }
    ASSERT_EQ(partitionOf(axis, {kCoordFinite, static_cast<uint16_t>(k), v}), holder) << "key " << k;
  }
}

TEST(AxisPartitions, GapAroundZeroWithoutZeroHasNoPartition) {
  const double v = smallestPositive(keyEdgeTable());
  // Guards against a missing positive key and against v / 4 underflowing to 0. Either would put
  // zero on the axis and defeat the test.
  ASSERT_GT(v / 4, 0.0);
  // Both ends lie strictly between zero and the first positive bin, so the range touches no bin
  // and does not contain zero. The result is an empty axis, not an error.
  const AxisPartition axis = buildAxisPartitions({v / 4, v / 2, 3}, keyEdgeTable(), kNoExtent);
  EXPECT_TRUE(axis.intervals.empty());
  EXPECT_EQ(axis.zero_index, -1);
}

// A ratio of ends beyond the double range (1e-300 .. 1e300) still divides the interior by logarithms.
TEST(AxisPartitions, MultiplicativeSpanBeyondTheDoubleRange) {
  const AxisPartition axis =
      buildAxisPartitions({1e-300, 1e300, 10, GridScaling::Multiplicative}, keyEdgeTable(), kNoExtent);
  // Edge partitions are left out because they come from bins that stick out past the ends, not
  // from the ten logarithmic steps.
  std::vector<double> boundaries;
  for (const GridInterval& g : axis.intervals)
    if (!g.is_edge) boundaries.push_back(g.lower);
  ASSERT_EQ(boundaries.size(), 10u);
  for (std::size_t i = 1; i < boundaries.size(); ++i) {
    // Step i starts near 1e-300 * 1e60^i; bins there are a few decades wide.
    EXPECT_NEAR(std::log10(boundaries[i]), -300.0 + 60.0 * static_cast<double>(i), 5.0) << i;
  }
}

// Converting NaN or an out-of-range double to an integer is undefined in C++, so the position has
// to be limited while it is still a double.
TEST(AxisPartitions, StepIndexIsClampedBeforeConversion) {
  struct Case {
    double x, start, span;
    GridScaling scaling;
    int64_t expected;
  };
  // All cases use 4 steps, so results lie in 0..3. For 2.5 the position is (2.5 - 2) / 1 * 4 = 2;
  // for 4 on a logarithmic span it is log 4 / log 16 * 4 = 2. In the linear case with an infinite
  // span, 1e308 + 1e308 overflows and infinity over infinity is NaN, which maps to 0. A zero span
  // gives an infinite position and so the last step.
  const std::vector<Case> cases = {
      {2.5, 2.0, 1.0, GridScaling::Linear, 2},
      {3.0, 2.0, 1.0, GridScaling::Linear, 3},   // the end clamps to the last step
      {1.0, 2.0, 1.0, GridScaling::Linear, 0},   // before the start
      {kNaN, 2.0, 1.0, GridScaling::Linear, 0},  // NaN position
      {1e308, -1e308, kInf, GridScaling::Linear, 0},
      {kInf, 1.0, 1.0, GridScaling::Linear, 3},
      {4.0, 1.0, std::log(16.0), GridScaling::Multiplicative, 2},
      {1e300, 1e-300, kInf, GridScaling::Multiplicative, 0},
      {1e300, 1e-300, 0.0, GridScaling::Multiplicative, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stepIndexOf(c.x, c.start, c.span, 4, c.scaling), c.expected) << c.x << " " << c.span;
  }
}

TEST(AxisValidation, FirstFailureInOrder) {
  struct Case {
    std::vector<GridAxisSpec> axes;
    uint64_t max_cells;
    const char* message;
  };
  const GridAxisSpec ok{0.0, 1.0, 2};
  // Several inputs break two rules at once to pin down which is reported. One axis with max_cells
  // 0 reports the dimensionality, and NaN with 0 steps reports the steps. Axes are checked one
  // after another, so the reversed range of the first wins over the 0 steps of the second. The
  // last case passes although its maximum is 0, because an infinite end leaves the multiplicative
  // check until the extent is known.
  const std::vector<Case> cases = {
      {{ok}, 0, "number of axes must match the buffer's dimensionality"},
      {{ok, ok}, 0, "max_cells must be greater than 0"},
      {{{kNaN, 1.0, 0}, ok}, 10, "steps must be greater than 0"},
      {{{kNaN, 1.0, 1}, ok}, 10, "min and max must not be NaN"},
      {{{0.0, kNaN, 1}, ok}, 10, "min and max must not be NaN"},
      {{{2.0, 1.0, 1}, {0.0, 1.0, 0}}, 10, "min must be less than or equal to max"},
      {{ok, {0.0, 1.0, 0}}, 10, "steps must be greater than 0"},
      {{ok, {0.0, 1.0, 3, GridScaling::Multiplicative}}, 10,
       "multiplicative scaling requires a strictly positive interior with end greater than start"},
      {{ok, {2.0, 2.0, 3, GridScaling::Multiplicative}}, 10,
       "multiplicative scaling requires a strictly positive interior with end greater than start"},
      {{{kInf, kInf, 1}, {-kInf, -kInf, 1}}, 10, nullptr},
      {{ok, {-kInf, 0.0, 3, GridScaling::Multiplicative}}, 10, nullptr},
  };
  for (const Case& c : cases) {
    if (c.message == nullptr) {
      EXPECT_NO_THROW(validateAxes(c.axes, 2, c.max_cells));
      continue;
    }
    try {
      validateAxes(c.axes, 2, c.max_cells);
      ADD_FAILURE() << "no failure for " << c.message;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(AxisPartitions, MultiplicativeNeedsAPositiveResolvedInterior) {
  const char* message =
      "multiplicative scaling requires a strictly positive finite interior with end greater than start";
  // Each spec has an infinite end, so the error can only come from the resolved range. The first
  // starts at -1, the second at 20, above its maximum of 16, and the third has no extent to supply
  // a finite end.
  const std::vector<std::pair<GridAxisSpec, AxisExtent>> cases = {
      {{-kInf, 16.0, 4, GridScaling::Multiplicative}, {-1.0, 3.0, true}},
      {{-kInf, 16.0, 4, GridScaling::Multiplicative}, {20.0, 30.0, true}},
      {{1.0, kInf, 4, GridScaling::Multiplicative}, kNoExtent},
  };
  for (const auto& [spec, extent] : cases) {
    try {
      // The message differs from the one validateAxes gives by the word "finite", so the exact
      // comparison also tells the two checks apart.
      buildAxisPartitions(spec, keyEdgeTable(), extent);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
}
