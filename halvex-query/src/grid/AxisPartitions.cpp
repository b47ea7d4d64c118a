#include "grid/AxisPartitions.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace halvex::query::grid {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

bool isMultiplicative(const GridAxisSpec& spec) { return spec.scaling == GridScaling::Multiplicative; }

GridIntervalRun fixedRun(IntervalKind kind, double bound) {
  GridIntervalRun run;
  run.interval = GridInterval{kind, bound, bound, true, true, false};
  return run;
}

// ln(a / b) for positive a, b; from the logarithms when the ratio leaves the double range.
double logRatio(double a, double b) {
  const double ratio = a / b;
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
    if (std::isnan(a.min) || std::isnan(a.max)) throw std::invalid_argument("min and max must not be NaN");
    if (a.min > a.max) throw std::invalid_argument("min must be less than or equal to max");
    if (isMultiplicative(a) && !std::isinf(a.min) && !std::isinf(a.max) && !(a.min > 0 && a.max > a.min)) {
      throw std::invalid_argument("multiplicative scaling requires a strictly positive interior with end greater than start");
    }
  }
}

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
  const double pos = scaling == GridScaling::Multiplicative ? logRatio(x, start) / span : (x - start) / span;
  double step = std::floor(pos * static_cast<double>(steps));
  const double top = static_cast<double>(steps) - 1.0;
  if (!(step >= 0.0)) step = 0.0;  // also NaN
  if (step > top) step = top;
  return static_cast<int64_t>(step);
}

void splitInterior(std::vector<GridIntervalRun>& runs, const KeyEdgeTable& t, int32_t first, int32_t last,
                   const GridAxisSpec& spec) {
  const double start = t.lower[t.order[first]];
  const double end = t.upper[t.order[last]];
  const uint32_t steps = spec.steps;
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
    if (step != previous) {
      runs.push_back(makeGridInterval(t, open, p - 1, false));
      open = p;
      previous = step;
    }
  }
  runs.push_back(makeGridInterval(t, open, last, false));
}

AxisPartition buildAxisPartitions(const GridAxisSpec& spec, const KeyEdgeTable& t, const AxisExtent& extent) {
  AxisPartition axis;
  for (int32_t& k : axis.key_partition) k = -1;
  const bool negInf = spec.min == -kInf;
  const bool posInf = spec.max == kInf;

  double lo = spec.min;
  bool valid = true;
  if (negInf) {
    lo = extent.has_value ? extent.min : 0.0;
    valid = extent.has_value;
  }
  double hi = spec.max;
  if (posInf) {
    if (extent.has_value) {
      hi = extent.max;
    } else {
      valid = false;
    }
  }
  if (lo > hi) valid = false;
  if (isMultiplicative(spec) && !(valid && lo > 0 && hi > lo)) {
    throw std::invalid_argument(
        "multiplicative scaling requires a strictly positive finite interior with end greater than start");
  }

  std::vector<GridIntervalRun> runs;
  if (negInf) runs.push_back(fixedRun(IntervalKind::NegInf, -kInf));
  if (valid) {
    int32_t f = -1;
    int32_t l = -1;
    for (int32_t p = 0; p < kKeyCount; ++p) {
      const int32_t k = t.order[p];
      const bool overlaps = (t.upper[k] > lo || (t.upper[k] == lo && t.upper_inclusive[k])) &&
                            (hi > t.lower[k] || (t.lower[k] == hi && t.lower_inclusive[k]));
      if (overlaps) {
        if (f < 0) f = p;
        l = p;
      }
    }
    const auto inside = [&](int32_t p) {
      const int32_t k = t.order[p];
      return t.lower[k] >= lo && t.upper[k] <= hi;
    };
    if (f >= 0 && f == l) {
      runs.push_back(makeGridInterval(t, f, f, !inside(f)));
    } else if (f >= 0) {
      int32_t from = f;
      if (!inside(f)) {
        runs.push_back(makeGridInterval(t, f, f, true));
        from = f + 1;
      }
      const bool lastInside = inside(l);
      const int32_t to = lastInside ? l : l - 1;
      if (from <= to) splitInterior(runs, t, from, to, spec);
      if (!lastInside) runs.push_back(makeGridInterval(t, l, l, true));
    }
  }
  if (posInf) runs.push_back(fixedRun(IntervalKind::PosInf, kInf));

  if (valid && lo <= 0 && 0 <= hi) {
    std::size_t at = runs.size();
    for (std::size_t i = 0; i < runs.size(); ++i) {
      if (runs[i].interval.kind == IntervalKind::Finite && containsZero(runs[i].interval)) {
        axis.zero_index = static_cast<int32_t>(i);
        break;
      }
    }
    if (axis.zero_index < 0) {
      for (std::size_t i = 0; i < runs.size(); ++i) {
        const GridInterval& r = runs[i].interval;
        if (r.kind == IntervalKind::PosInf || (r.kind == IntervalKind::Finite && r.lower >= 0)) {
          at = i;
          break;
        }
      }
      runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(at), fixedRun(IntervalKind::Finite, 0.0));
      axis.zero_index = static_cast<int32_t>(at);
    }
  }

  axis.intervals.reserve(runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const GridIntervalRun& run = runs[i];
    const auto index = static_cast<int32_t>(i);
    axis.intervals.push_back(run.interval);
    if (run.interval.kind == IntervalKind::NegInf) axis.neg_inf_index = index;
    if (run.interval.kind == IntervalKind::PosInf) axis.pos_inf_index = index;
    for (int32_t p = run.first_pos; p >= 0 && p <= run.last_pos; ++p) axis.key_partition[t.order[p]] = index;
  }
  return axis;
}

}  // namespace halvex::query::grid
