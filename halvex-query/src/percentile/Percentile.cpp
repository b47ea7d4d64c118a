/*
 * Finds the value at a given rank by adding up counts in ascending order: -infinity, negative
 * bins, -0.0, +0.0, the other bins, then +infinity. The public method checks its state and p, then
 * hands the concrete root to computePercentile. The running sum is shared by the zero and bin
 * callbacks of walkUp, so the result depends on their being called in value order.
 */
#include "percentile/Percentile.h"

#include <limits>
#include <stdexcept>

#include "shared/BinWalk.h"

namespace halvex::query::percentile {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

Percentile::Percentile(const std::vector<uint8_t>& buffer)
    : frame_(shared::buildQueryFrame(buffer, shared::TableAllocation::Separate)) {}

double Percentile::getPercentile(double p) const {
  if (!frame_.histogram) throw std::runtime_error(shared::kHistogramNotInitialized);
  if (!core::io::holdsRoot(frame_.trie)) throw std::runtime_error(shared::kTrieNotInitialized);
  // Written as a negated range so that NaN is refused too.
  if (!(p > 0.0 && p < 100.0)) throw std::out_of_range("Percentile must be greater than 0 and less than 100.");
  if (!shared::isOneDimensional(frame_)) throw std::runtime_error(shared::kUnsupportedDimensions);
  return shared::visitOneDimRoot(frame_, [this, p](const auto& root) { return computePercentile(root, p); });
}

template <class Root>
double Percentile::computePercentile(const Root& root, double p) const {
  const auto& h = frame_.header;
  const uint64_t total = shared::binTotal(root, h);
  if (total == 0) return -kInf;
  // Kept fractional: 50 percent of 5 values gives a target of 2.5.
  const double target = p / 100.0 * static_cast<double>(total);

  uint64_t running = h.neg_inf_count;
  auto reached = [&] { return static_cast<double>(running) >= target; };
  if (reached()) return -kInf;

  const shared::KeyedBins<Root> bins(root, *frame_.histogram);
  const uint64_t last = bins.size() - 1;
  double result = 0.0;
  const bool found = shared::walkUp(
      bins,
      [&] {
        running += h.neg_zero_count;
        if (reached()) {
          result = -0.0;
          return true;
        }
        running += h.pos_zero_count;
        result = 0.0;
        return reached();
      },
      [&](const shared::Bin& bin) {
        const uint64_t before = running;
        running += bin.count;
        if (!reached()) return false;
        // The rank is interpolated across the bin: target 100 with 80 counted before a bin [2, 4)
        // of 40 gives 2 + 20 / 40 * 2 = 3. The last position has an infinite upper bound, so its
        // lower edge is returned instead.
        result = bin.position == last ? bin.lower
                                      : bin.lower + (target - static_cast<double>(before)) / bin.count *
                                                        (bin.upper - bin.lower);
        return true;
      });
  if (found) return result;
  // Only the +infinity count is still left to add here.
  return static_cast<double>(running + h.pos_inf_count) >= target ? kInf : -kInf;
}

}  // namespace halvex::query::percentile
