#pragma once
// Histogram: every key of one width with the value it decodes to, sorted by value.

#include <cstdint>
#include <limits>
#include <vector>

namespace halvex::query::meta {

struct HistogramEntry {
  double edge = 0.0;  // decodeKey(key, bit_length)
  uint64_t key = 0;
};

class Histogram {
 public:
  // Builds the table of all 2^bit_length keys, sorted by (edge, key). Widths other than the readers' key widths
  // (10, 12, 13, 16, 20) throw std::invalid_argument.
  explicit Histogram(uint64_t bit_length);

  uint64_t bitLength() const { return bit_length_; }
  uint64_t binCount() const { return entries_.size(); }

  // First position whose edge is not below x; binCount() when every edge is below x. NaN gives 0.
  uint64_t binIndexOf(double x) const;

  // Edge of position i; +infinity at and past the end.
  double edgeAt(uint64_t i) const {
    return i < entries_.size() ? entries_[i].edge : std::numeric_limits<double>::infinity();
  }
  double lowerEdge(uint64_t i) const { return edgeAt(i); }
  double upperEdge(uint64_t i) const { return edgeAt(i + 1); }

  // Key of position i; i must be below binCount().
  uint64_t keyAt(uint64_t i) const { return entries_[i].key; }

  // A copy of the sorted list.
  std::vector<HistogramEntry> entries() const { return entries_; }

 private:
  uint64_t bit_length_;
  std::vector<HistogramEntry> entries_;
};

}  // namespace halvex::query::meta
