/*
 * Collects bins from the top of the value order until their counts reach a share of the total.
 * After the checks, topKBins offers +infinity, the non-negative bins, +0.0, -0.0, the negative
 * bins and finally -infinity to one lambda, which appends the record and tells the walk when to
 * stop.
 */
#include "topk/TopK.h"

#include <limits>
#include <stdexcept>
#include <utility>

#include "shared/BinWalk.h"
#include "common/Logger.h"
#include "shared/QueryLogger.h"

namespace halvex::query::topk {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Cannot collide with a bin's key, since one-dimensional keys have at most 20 bits.
constexpr uint32_t kSpecialKey = 0xFFFFFFFFu;
constexpr const char* kFunction = "halvex::query::topk::TopK::getTopK";

}  // namespace

// Members initialise in declaration order, so frame_ must stay declared before buffer_: the frame
// is read from the buffer before the move empties it.
TopK::TopK(std::vector<uint8_t> buffer)
    : frame_(shared::buildQueryFrame(buffer, shared::TableAllocation::Joint)), buffer_(std::move(buffer)) {}

std::vector<TopKResult> TopK::getTopK(double k) const {
  if (!frame_.histogram) {
    HALVEX_LOG_THROW(shared::queryLogger(), kFunction, std::runtime_error, shared::kHistogramNotInitialized);
  }
  if (!core::io::holdsRoot(frame_.trie)) {
    HALVEX_LOG_THROW(shared::queryLogger(), kFunction, std::runtime_error, shared::kTrieNotInitialized);
  }
  if (!(k > 0.0 && k <= 100.0)) {
    HALVEX_LOG_ERROR(shared::queryLogger(), kFunction, "Invalid k value: {}. Must be 0 < k <= 100.", k);
    throw std::out_of_range("k must be a percentage greater than 0 and less than or equal to 100.");
  }
  if (!shared::isOneDimensional(frame_)) {
    HALVEX_LOG_ERROR(shared::queryLogger(), kFunction, "Unsupported dimensions or bit length: {}x{}",
                     frame_.dims, frame_.bit_length);
    throw std::runtime_error(shared::kUnsupportedDimensions);
  }
  return shared::visitOneDimRoot(frame_, [this, k](const auto& root) { return topKBins(root, k); });
}

template <class Root>
std::vector<TopKResult> TopK::topKBins(const Root& root, double k) const {
  const auto& h = frame_.header;
  const shared::KeyedBins<Root> bins(root, *frame_.histogram);

  // The first operand is widened so that the sum of 32-bit header counts cannot wrap.
  const uint64_t total = uint64_t{h.pos_inf_count} + h.neg_inf_count + h.pos_zero_count + h.neg_zero_count +
                         shared::leafTotal(root);
  std::vector<TopKResult> result;
  if (total == 0) return result;

  // The fraction is cut off: 50 percent of 5 values gives 2. A share below one value, such as 10
  // percent of 5, becomes 0 and is raised to 1.
  uint64_t target = static_cast<uint64_t>(k / 100.0 * static_cast<double>(total));
  if (target == 0) target = 1;
  uint64_t running = 0;
  // Appends a non-empty record; true once the running sum reaches the target.
  auto offer = [&](double lower, double upper, uint32_t count, uint32_t key) {
    if (count == 0) return false;
    // Bins are taken whole, so the result may hold more than the target: a target of 5 over counts
    // 3 and 4 returns both, 7 in all.
    result.push_back({lower, upper, count, key});
    running += count;
    return running >= target;
  };

  if (offer(kInf, kInf, h.pos_inf_count, kSpecialKey)) return result;
  const bool reached = shared::walkDown(
      bins,
      [&] {
        return offer(0.0, 0.0, h.pos_zero_count, kSpecialKey) || offer(-0.0, -0.0, h.neg_zero_count, kSpecialKey);
      },
      [&](const shared::Bin& bin) {
        return offer(bin.lower, bin.upper, bin.count, static_cast<uint32_t>(bin.key));
      });
  // Nothing follows -infinity, so the return value is not needed.
  if (!reached) offer(-kInf, -kInf, h.neg_inf_count, kSpecialKey);
  return result;
}

}  // namespace halvex::query::topk
