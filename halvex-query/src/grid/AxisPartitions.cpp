/*
 * Turns a requested axis into partitions whose finite bounds are bin edges, plus a table from key
 * to partition index. validateAxes rejects what can be judged without data; buildAxisPartitions
 * then fixes the finite range, cuts the overlapping bins into runs and gives zero a place. Runs
 * carry sorted positions in KeyEdgeTable::order, while the finished AxisPartition is indexed by
 * key. Indices are assigned last, because placing zero can shift the runs after it.
 */
#include "grid/AxisPartitions.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace halvex::query::grid {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

bool isMultiplicative(const GridAxisSpec& spec) { return spec.scaling == GridScaling::Multiplicative; }

// A partition of a single point that covers no bins; its positions keep their defaults, and
// indexPartitions claims no keys for a run whose first_pos is negative.
GridIntervalRun fixedRun(IntervalKind kind, double bound) {
  GridIntervalRun run;
  run.interval = GridInterval{kind, bound, bound, true, true, false};
  return run;
}

// ln(a / b) for positive a, b; from the logarithms when the ratio leaves the double range.
double logRatio(double a, double b) {
  const double ratio = a / b;
  // For a = 1e300 and b = 1e-300 the ratio overflows to infinity, yet the difference of logarithms
  // gives about 1381.6. A ratio that underflows to 0 takes the same way out.
  if (std::isfinite(ratio) && ratio > 0) return std::log(ratio);
  return std::log(a) - std::log(b);
}

}  // namespace

void validateAxes(const std::vector<GridAxisSpec>& axes, int32_t dims, uint64_t max_cells) {
  if (axes.size() != static_cast<std::size_t>(dims)) {
    throw std::invalid_argument("number of axes must match the buffer's dimensionality");
  }
  if (max_cells == 0) throw std::invalid_argument("max_cells must be greater than 0");
  for (const GridAxisSpec& a : axes) {
    if (a.steps == 0) throw std::invalid_argument("steps must be greater than 0");
    // Comparisons with NaN are false, so the min > max test below would let NaN through.
    if (std::isnan(a.min) || std::isnan(a.max)) throw std::invalid_argument("min and max must not be NaN");
    if (a.min > a.max) throw std::invalid_argument("min must be less than or equal to max");
    // An axis with an infinite end passes here, since its real range depends on the data;
    // buildAxisPartitions repeats the test once that range is known.
    if (isMultiplicative(a) && !std::isinf(a.min) && !std::isinf(a.max) && !(a.min > 0 && a.max > a.min)) {
      throw std::invalid_argument("multiplicative scaling requires a strictly positive interior with end greater than start");
    }
  }
}

// The bounds come from the outer edges of the first and last bin, not from the request, so an edge
// partition can reach beyond the requested range.
GridIntervalRun makeGridInterval(const KeyEdgeTable& t, int32_t first, int32_t last, bool is_edge) {
  const int32_t kf = t.order[first];
  const int32_t kl = t.order[last];
  GridIntervalRun run;
  run.interval = GridInterval{IntervalKind::Finite, t.lower[kf], t.upper[kl], t.lower_inclusive[kf],
                              t.upper_inclusive[kl], is_edge};
  run.first_pos = first;
  run.last_pos = last;
  return run;
}

bool containsZero(const GridInterval& i) {
  return (i.lower < 0 || (i.lower == 0 && i.lower_inclusive)) && (i.upper > 0 || (i.upper == 0 && i.upper_inclusive));
}

int64_t stepIndexOf(double x, double start, double span, uint32_t steps, GridScaling scaling) {
  // Linear example: x = 25, start = 0, span = 100 and 10 steps give floor(2.5) = 2. Multiplicative
  // example: x = 20 between 1 and 1000 with 3 steps gives floor(1.301) = 1; there the span is
  // already a logarithm.
  const double pos = scaling == GridScaling::Multiplicative ? logRatio(x, start) / span : (x - start) / span;
  double step = std::floor(pos * static_cast<double>(steps));
  const double top = static_cast<double>(steps) - 1.0;
  if (!(step >= 0.0)) step = 0.0;  // also NaN
  // x at the end of the span gives exactly `steps`, which belongs to the last step. Clamping comes
  // before the cast because converting an out-of-range double to an integer is undefined.
  if (step > top) step = top;
  return static_cast<int64_t>(step);
}

void splitInterior(std::vector<GridIntervalRun>& runs, const KeyEdgeTable& t, int32_t first, int32_t last,
                   const GridAxisSpec& spec) {
  const double start = t.lower[t.order[first]];
  const double end = t.upper[t.order[last]];
  const uint32_t steps = spec.steps;
  // A single step or bin needs no split, and a span that is not positive would make the division
  // in stepIndexOf meaningless.
  if (steps <= 1 || last <= first || !(end > start)) {
    runs.push_back(makeGridInterval(t, first, last, false));
    return;
  }
  const GridScaling scaling = isMultiplicative(spec) ? GridScaling::Multiplicative : GridScaling::Linear;
  const double span = scaling == GridScaling::Multiplicative ? logRatio(end, start) : end - start;
  int32_t open = first;
  int64_t previous = stepIndexOf(start, start, span, steps, scaling);
  for (int32_t p = first + 1; p <= last; ++p) {
    const int64_t step = stepIndexOf(t.lower[t.order[p]], start, span, steps, scaling);
    // Steps in which no bin starts produce no partition. With 10 steps over 0 to 100, bins
    // starting at 0, 2 and 50 have steps 0, 0 and 5, so two runs result.
    if (step != previous) {
      runs.push_back(makeGridInterval(t, open, p - 1, false));
      open = p;
      previous = step;
    }
  }
  // The loop closes a run only when the next one starts, so the last run is still open here.
  runs.push_back(makeGridInterval(t, open, last, false));
}

namespace {

// The finite stretch an axis covers: its own ends, or the data's extent for an infinite end. Empty (not valid)
// when an infinite end has no extent to stand for it, or when the ends cross.
struct FiniteRange {
  double lo = 0.0;
  double hi = 0.0;
  bool valid = true;
};

FiniteRange finiteRangeOf(const GridAxisSpec& spec, const AxisExtent& extent) {
  FiniteRange range{spec.min, spec.max, true};
  if (spec.min == -kInf) {
    range.lo = extent.has_value ? extent.min : 0.0;
    range.valid = extent.has_value;
  }
  if (spec.max == kInf) {
    if (extent.has_value) {
      range.hi = extent.max;
    } else {
      range.valid = false;
    }
  }
  // Ends can cross after substitution: a request from -inf to 5 on data starting at 8 gives lo = 8
  // and hi = 5.
  if (range.lo > range.hi) range.valid = false;
  return range;
}

// Sorted positions of the first and last bin overlapping the range; first is -1 when none does.
struct PositionSpan {
  int32_t first = -1;
  int32_t last = -1;
};

PositionSpan overlappingBins(const KeyEdgeTable& table, const FiniteRange& range) {
  PositionSpan span;
  for (int32_t pos = 0; pos < kKeyCount; ++pos) {
    const int32_t key = table.order[pos];
    // A bin that merely touches an end of the range overlaps only if it includes that edge: [1, 2)
    // does not overlap a range starting at 2.
    const bool overlaps =
        (table.upper[key] > range.lo || (table.upper[key] == range.lo && table.upper_inclusive[key])) &&
        (range.hi > table.lower[key] || (table.lower[key] == range.hi && table.lower_inclusive[key]));
    if (overlaps) {
      if (span.first < 0) span.first = pos;
      span.last = pos;
    }
  }
  return span;
}

// The finite partitions: a bin sticking out of the range at either end is a partition of its own (an edge),
// the bins wholly inside are split into at most `steps` runs.
void appendFinitePartitions(std::vector<GridIntervalRun>& runs, const KeyEdgeTable& table, const FiniteRange& range,
                            const GridAxisSpec& spec) {
  const PositionSpan span = overlappingBins(table, range);
  if (span.first < 0) return;
  const auto inside = [&](int32_t pos) {
    const int32_t key = table.order[pos];
    return table.lower[key] >= range.lo && table.upper[key] <= range.hi;
  };
  // One bin may stick out at both ends; handling it here keeps it from being added once as the
  // first edge and again as the last.
  if (span.first == span.last) {
    runs.push_back(makeGridInterval(table, span.first, span.first, !inside(span.first)));
    return;
  }
  int32_t from = span.first;
  if (!inside(span.first)) {
    runs.push_back(makeGridInterval(table, span.first, span.first, true));
    from = span.first + 1;
  }
  const bool last_inside = inside(span.last);
  const int32_t to = last_inside ? span.last : span.last - 1;
  // With just two bins, both sticking out, from exceeds to and there is no interior to split.
  if (from <= to) splitInterior(runs, table, from, to, spec);
  if (!last_inside) runs.push_back(makeGridInterval(table, span.last, span.last, true));
}

// Index of the finite partition holding zero; when none does, a [0, 0] partition is inserted before the first
// partition at or above zero.
int32_t placeZero(std::vector<GridIntervalRun>& runs) {
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].interval.kind == IntervalKind::Finite && containsZero(runs[i].interval)) {
      return static_cast<int32_t>(i);
    }
  }
  std::size_t at = runs.size();
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const GridInterval& interval = runs[i].interval;
    // Stopping at PosInf too keeps zero ahead of positive infinity when all finite partitions are
    // negative. A partition starting at an excluded 0 also comes after the inserted point.
    if (interval.kind == IntervalKind::PosInf || (interval.kind == IntervalKind::Finite && interval.lower >= 0)) {
      at = i;
      break;
    }
  }
  runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(at), fixedRun(IntervalKind::Finite, 0.0));
  return static_cast<int32_t>(at);
}

// The partitions in order, the indices of the infinite ones, and the partition of every key the runs cover.
void indexPartitions(AxisPartition& axis, const std::vector<GridIntervalRun>& runs, const KeyEdgeTable& table) {
  axis.intervals.reserve(runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const GridIntervalRun& run = runs[i];
    const auto index = static_cast<int32_t>(i);
    axis.intervals.push_back(run.interval);
    if (run.interval.kind == IntervalKind::NegInf) axis.neg_inf_index = index;
    if (run.interval.kind == IntervalKind::PosInf) axis.pos_inf_index = index;
    for (int32_t pos = run.first_pos; pos >= 0 && pos <= run.last_pos; ++pos) {
      axis.key_partition[table.order[pos]] = index;
    }
  }
}

}  // namespace

AxisPartition buildAxisPartitions(const GridAxisSpec& spec, const KeyEdgeTable& table, const AxisExtent& extent) {
  const FiniteRange range = finiteRangeOf(spec, extent);
  // The logarithms need positive ends and a nonzero span, so this must be settled before any bins
  // are split.
  if (isMultiplicative(spec) && !(range.valid && range.lo > 0 && range.hi > range.lo)) {
    throw std::invalid_argument(
        "multiplicative scaling requires a strictly positive finite interior with end greater than start");
  }

  std::vector<GridIntervalRun> runs;
  if (spec.min == -kInf) runs.push_back(fixedRun(IntervalKind::NegInf, -kInf));
  if (range.valid) appendFinitePartitions(runs, table, range, spec);
  if (spec.max == kInf) runs.push_back(fixedRun(IntervalKind::PosInf, kInf));

  AxisPartition axis;
  // -1 means that a key lies in no partition; partitionOf passes it on and addCellCount then drops
  // the cell.
  for (int32_t& partition : axis.key_partition) partition = -1;
  // Zero is placed only if the range covers it. This must come before indexPartitions, or an
  // inserted partition would leave later indices off by one.
  if (range.valid && range.lo <= 0 && 0 <= range.hi) axis.zero_index = placeZero(runs);
  indexPartitions(axis, runs, table);
  return axis;
}

}  // namespace halvex::query::grid
