#include "histogram/Histogram.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "common/KeyDecoder.h"

namespace halvex::query::meta {

namespace {

// Key widths a reader reports: 13, 16, 20 in one dimension, 10 (Fast) and 12 (Precise) per dimension above.
bool isReaderWidth(uint64_t bit_length) {
  return bit_length == 10 || bit_length == 12 || bit_length == 13 || bit_length == 16 || bit_length == 20;
}

}  // namespace

Histogram::Histogram(uint64_t bit_length) : bit_length_(bit_length) {
  if (!isReaderWidth(bit_length)) {
    throw std::invalid_argument("Unsupported Histogram bit length: " + std::to_string(bit_length));
  }
  entries_.resize(uint64_t{1} << bit_length);
  const int width = static_cast<int>(bit_length);
  for (uint64_t i = 0; i < entries_.size(); ++i) {
    entries_[i].edge = decodeKey(static_cast<int>(i), width);
    entries_[i].key = i;
  }
  // Ordered by (edge, key): the list starts in key order and the sort is stable, so equal edges (the zero keys,
  // the smallest subnormal pairs) keep their key order and the table is the same everywhere.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const HistogramEntry& a, const HistogramEntry& b) { return a.edge < b.edge; });
}

uint64_t Histogram::binIndexOf(double x) const {
  uint64_t lo = 0;
  uint64_t hi = entries_.size();
  while (lo < hi) {
    const uint64_t mid = lo + (hi - lo) / 2;
    if (x > entries_[mid].edge) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

}  // namespace halvex::query::meta
