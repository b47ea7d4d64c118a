/*
 * Answers four extreme-bin queries from one frame built in the constructor. Each getter runs
 * check, then resolves the root's concrete type through visitOneDimRoot. The two count queries
 * share countBins, which offers every class and bin to a callback that keeps the current leaders.
 * The two value queries instead walk from one end of the value order and stop at the first
 * non-empty class or bin. An empty buffer gives an empty result in all four.
 */
#include "minmax/MinMax.h"

#include <limits>
#include <stdexcept>

#include "shared/BinWalk.h"

namespace halvex::query::minmax {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

using Offer = void (*)(std::vector<MinMaxResult>&, uint32_t&, double, double, uint32_t);

// The specials in offer order (-inf, -0.0, +0.0, +inf), then every position upwards.
template <class Root>
std::vector<MinMaxResult> countBins(const Root& root, const shared::QueryFrame& frame, Offer offer, uint32_t best) {
  std::vector<MinMaxResult> result;
  const auto& h = frame.header;
  // Ties keep this order in the result: the infinite and zero classes come first, +infinity
  // included, and the table's bins follow in ascending order. The result as a whole is therefore
  // not sorted by value.
  offer(result, best, -kInf, -kInf, h.neg_inf_count);
  offer(result, best, -0.0, -0.0, h.neg_zero_count);
  offer(result, best, 0.0, 0.0, h.pos_zero_count);
  offer(result, best, kInf, kInf, h.pos_inf_count);
  const shared::KeyedBins<Root> bins(root, *frame.histogram);
  for (uint64_t i = 0; i < bins.size(); ++i) {
    const shared::Bin bin = bins.at(i);
    offer(result, best, bin.lower, bin.upper, bin.count);
  }
  return result;
}

// Sets `result` to the record when its count is not 0.
bool take(std::vector<MinMaxResult>& result, double bound, uint32_t count) {
  if (count == 0) return false;
  result.push_back({bound, bound, count});
  return true;
}

}  // namespace

void appendIfMaxCount(std::vector<MinMaxResult>& result, uint32_t& best, double lower, double upper, uint32_t count) {
  // Offered counts 3, 5, 0, 5 from a best of 0, the 3 is recorded, the first 5 clears it and
  // raises best, the 0 is dropped and the second 5 joins, leaving two records.
  if (count == 0 || count < best) return;
  if (count > best) {
    result.clear();
    best = count;
  }
  result.push_back({lower, upper, count});
}

void appendIfMinCount(std::vector<MinMaxResult>& result, uint32_t& best, double lower, double upper, uint32_t count) {
  // The zero test comes first because 0 is below every other count and would otherwise win.
  if (count == 0 || count > best) return;
  if (count < best) {
    result.clear();
    best = count;
  }
  result.push_back({lower, upper, count});
}

MinMax::MinMax(const std::vector<uint8_t>& buffer)
    : frame_(shared::buildQueryFrame(buffer, shared::TableAllocation::Separate)) {}

// noTable is the text thrown when the histogram is absent; the count getters and the value getters
// pass different wording. The other two refusals use the shared messages.
void MinMax::check(const char* noTable) const {
  if (!frame_.histogram) throw std::runtime_error(noTable);
  if (!core::io::holdsRoot(frame_.trie)) throw std::runtime_error(shared::kTrieNotInitialized);
  if (!shared::isOneDimensional(frame_)) throw std::runtime_error(shared::kUnsupportedDimensions);
}

std::vector<MinMaxResult> MinMax::getMax() const {
  check(shared::kHistogramNotInitialized);
  return shared::visitOneDimRoot(frame_, [this](const auto& root) { return maxCountBins(root); });
}

std::vector<MinMaxResult> MinMax::getMin() const {
  check(shared::kHistogramNotInitialized);
  return shared::visitOneDimRoot(frame_, [this](const auto& root) { return minCountBins(root); });
}

std::vector<MinMaxResult> MinMax::getMaxValue() const {
  check("Histogram is not initialized.");
  return shared::visitOneDimRoot(frame_, [this](const auto& root) { return maxValueBin(root); });
}

std::vector<MinMaxResult> MinMax::getMinValue() const {
  check("Histogram is not initialized.");
  return shared::visitOneDimRoot(frame_, [this](const auto& root) { return minValueBin(root); });
}

template <class Root>
std::vector<MinMaxResult> MinMax::maxCountBins(const Root& root) const {
  // Starting from 0, the first non-empty bin becomes the leader.
  return countBins(root, frame_, &appendIfMaxCount, 0);
}

template <class Root>
std::vector<MinMaxResult> MinMax::minCountBins(const Root& root) const {
  // Starting from the largest uint32_t lets the first non-empty bin lead; a bin holding exactly
  // that count ties with it and is still recorded.
  return countBins(root, frame_, &appendIfMinCount, std::numeric_limits<uint32_t>::max());
}

template <class Root>
std::vector<MinMaxResult> MinMax::maxValueBin(const Root& root) const {
  std::vector<MinMaxResult> result;
  const auto& h = frame_.header;
  // +infinity lies above every bin, so a non-zero count settles the answer without a walk.
  if (take(result, kInf, h.pos_inf_count)) return result;
  // The zero callback runs between the non-negative and the negative bins and tries +0.0 before
  // -0.0, the descending order. walkDown passes on only non-empty bins, so the first one visited
  // is the highest.
  const bool found = shared::walkDown(
      shared::KeyedBins<Root>(root, *frame_.histogram),
      [&] { return take(result, 0.0, h.pos_zero_count) || take(result, -0.0, h.neg_zero_count); },
      [&](const shared::Bin& bin) {
        result.push_back({bin.lower, bin.upper, bin.count});
        return true;
      });
  // Reached with nothing found only when +infinity, both zeros and all bins are empty.
  if (!found) take(result, -kInf, h.neg_inf_count);
  return result;
}

template <class Root>
std::vector<MinMaxResult> MinMax::minValueBin(const Root& root) const {
  std::vector<MinMaxResult> result;
  const auto& h = frame_.header;
  if (take(result, -kInf, h.neg_inf_count)) return result;
  // Mirror of maxValueBin: the ascending walk tries -0.0 before +0.0 between the negative and the
  // non-negative bins.
  const bool found = shared::walkUp(
      shared::KeyedBins<Root>(root, *frame_.histogram),
      [&] { return take(result, -0.0, h.neg_zero_count) || take(result, 0.0, h.pos_zero_count); },
      [&](const shared::Bin& bin) {
        result.push_back({bin.lower, bin.upper, bin.count});
        return true;
      });
  if (!found) take(result, kInf, h.pos_inf_count);
  return result;
}

}  // namespace halvex::query::minmax
