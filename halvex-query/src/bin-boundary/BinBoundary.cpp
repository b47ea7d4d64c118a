/*
 * Reads a serialized buffer's header, lists its bins and offers a sorted value table for finding
 * bin edges. Construction parses the header and stores the special-value counts and the offset of
 * the data behind it; generateBinBoundaries then lists the bins and hands the counts over.
 * buildValueTable and lookupBin work apart from that state, the first producing the ordering the
 * second relies on.
 */
#include "bin-boundary/BinBoundary.h"

#include <algorithm>
#include <iostream>
#include <limits>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "bin-boundary/BinWalk.h"
#include "common/KeyDecoder.h"

namespace halvex::query::bin_boundary {

using core::common::HalvexHeader;

std::unique_ptr<BinVariant> BinBoundaryResult::cloneBins() const { return std::make_unique<BinVariant>(bins); }

std::unique_ptr<SpecialValueCounts> BinBoundaryResult::cloneSpecialValueCounts() const {
  // Missing counts stay null in the copy.
  return special_counts ? std::make_unique<SpecialValueCounts>(*special_counts) : nullptr;
}

// buffer_ views owned_, so owned_ must be declared first in the class for the view to see the
// moved-in bytes.
BinBoundary::BinBoundary(std::vector<uint8_t> buffer) : owned_(std::move(buffer)), buffer_(owned_) { readHeader(); }

// Only a view is kept, so the caller's bytes must outlive the last generateBinBoundaries call.
BinBoundary::BinBoundary(core::common::ByteSpan buffer) : buffer_(buffer) { readHeader(); }

void BinBoundary::readHeader() {
  // Logs without throwing; header_ and special_counts_ stay null, which makes
  // generateBinBoundaries throw later.
  if (buffer_.empty()) {
    spdlog::error("Buffer is empty");
    return;
  }
  const HalvexHeader header = core::common::parseHeader(buffer_);
  header_ = std::make_unique<HalvexHeader>(header);
  cursor_ = header.header_length;
  const auto params = core::common::configParams(header);
  std::cout << "Header Dims: " << unsigned{params.dims} << std::endl;
  // Widened to unsigned because a uint8_t would be streamed as a character; std::dec undoes the
  // hex mode, which would otherwise persist on std::cout.
  std::cout << "Header Config: 0x" << std::hex << unsigned{static_cast<uint8_t>(header.config)} << std::dec
            << std::endl;
  special_counts_ = std::make_unique<SpecialValueCounts>(SpecialValueCounts{
      header.pos_inf_count, header.neg_inf_count, header.pos_zero_count, header.neg_zero_count, header.nan_count});
}

BinBoundaryResult BinBoundary::generateBinBoundaries() {
  // An empty buffer has no header to list from; it is not an empty listing.
  if (!header_ || !special_counts_) throw std::runtime_error("Buffer too small to contain Halvex header");
  BinVariant bins;
  if (!listBins(header_->config, buffer_, cursor_, bins)) {
    spdlog::error("Unsupported configuration: 0x{:02x}", static_cast<unsigned>(header_->config));
    throw std::runtime_error("Unsupported BinBoundary configuration");
  }
  // Moving the counts out leaves special_counts_ null, so a second call on the same object throws.
  return BinBoundaryResult{std::move(special_counts_), std::move(bins)};
}

std::vector<double> buildValueTable(int32_t width) {
  // The width must be from 0 to 30 to fit an int32_t; 10 gives 1024 entries.
  const int32_t n = int32_t{1} << width;
  std::vector<double> table;
  table.reserve(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) table.push_back(decodeKey(k, width));
  // Key order need not be numeric order, and lookupBin's binary search requires ascending values.
  std::sort(table.begin(), table.end());
  return table;
}

// An entry is the edge nearer zero of its bin. With the table -2, -1, 0, 1, 2, the value 1 gives
// (1, 2) and -1 gives (-2, -1), while 2 gives (2, infinity) and -2 gives (-infinity, -2).
std::pair<double, double> lookupBin(double value, const std::vector<double>& table) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // First entry not below the value; a NaN value stops at the front.
  const auto q = std::lower_bound(table.begin(), table.end(), value, [](double e, double v) { return v > e; });
  // Above the last entry the bin is open upwards, so 3 gives (2, infinity) in that table; an empty
  // table gives the whole line.
  if (q == table.end()) return {table.empty() ? -kInf : table.back(), kInf};
  if (value < 0) return {q == table.begin() ? -kInf : *(q - 1), *q};
  return {*q, q + 1 == table.end() ? kInf : *(q + 1)};
}

}  // namespace halvex::query::bin_boundary
