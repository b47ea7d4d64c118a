/*
 * Sums the counts up to the queried value and divides by the total. getCDF first refuses a missing
 * root or an unsupported key width, then hands the concrete root type to computeCDF. Infinities
 * and the two signed zeros come from header counters, so computeCDF merges them into the bin walk
 * at their sorted place.
 */
#include "cdf/CDF.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "shared/BinWalk.h"

namespace halvex::query::cdf {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

bool isPositiveZero(double x) { return x == 0.0 && !std::signbit(x); }

}  // namespace

CDF::CDF(const std::vector<uint8_t>& buffer)
    : frame_(shared::buildQueryFrame(buffer, shared::TableAllocation::Joint)), buffer_(buffer) {}

double CDF::getCDF(double value, bool interpolate) const {
  if (!core::io::holdsRoot(frame_.trie)) throw std::runtime_error(shared::kTrieNotInitialized);
  if (!shared::isOneDimensional(frame_)) throw std::runtime_error(shared::kUnsupportedDimensions);
  return shared::visitOneDimRoot(
      frame_, [this, value, interpolate](const auto& root) { return computeCDF(root, value, interpolate); });
}

template <class Root>
double CDF::computeCDF(const Root& root, double value, bool interpolate) const {
  const auto& h = frame_.header;
  const uint64_t total = shared::binTotal(root, h);
  if (total == 0) return 0.0;
  const double denominator = static_cast<double>(total);
  if (value == kInf) return 1.0;
  if (value == -kInf) return h.neg_inf_count / denominator;

  double acc = h.neg_inf_count;
  // Negative zero sorts below positive zero: a query of -0.0 counts neg_zero_count but leaves
  // pos_zero_count out.
  const bool countsNegZero = value >= 0.0;
  const bool countsPosZero = value > 0.0 || isPositiveZero(value);
  bool negZeroDone = false;
  bool posZeroDone = false;

  const shared::KeyedBins<Root> bins(root, *frame_.histogram);
  for (uint64_t i = 0; i < bins.size(); ++i) {
    const shared::Bin bin = bins.at(i);
    if (!negZeroDone && bin.lower >= 0.0) {
      negZeroDone = true;
      if (countsNegZero) acc += h.neg_zero_count;
    }
    if (!posZeroDone && (bin.lower > 0.0 || isPositiveZero(bin.lower))) {
      posZeroDone = true;
      if (countsPosZero) acc += h.pos_zero_count;
    }
    // Zeros are added before this exit, so a query of 0.0 counts them even when the next bin
    // starts at 1.0. Stopping here relies on ascending bins.
    if (bin.lower > value) break;
    if (!(value >= bin.upper)) {
      // For value 3 in a bin from 2 to 4 holding 10, this adds 10 * 0.5 = 5.
      if (interpolate) acc += bin.count * ((value - bin.lower) / (bin.upper - bin.lower));
      break;
    }
    acc += bin.count;
  }
  // Zeros are still pending when no visited bin starts at or above zero.
  if (!negZeroDone && countsNegZero) acc += h.neg_zero_count;
  if (!posZeroDone && countsPosZero) acc += h.pos_zero_count;
  return acc / denominator;
}

}  // namespace halvex::query::cdf
