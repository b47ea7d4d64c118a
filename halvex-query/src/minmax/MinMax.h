#pragma once
// MinMax: the most and least populated bins, and the highest and lowest non-empty bins, of a 1DxT, 1DxF or 1DxP
// buffer. The infinite and zero classes of the header take part as bins whose bounds are equal.

#include <cstdint>
#include <vector>

#include "shared/QueryFrame.h"

namespace halvex::query::minmax {

struct MinMaxResult {
  double lower_bound;
  double upper_bound;
  uint32_t bin_count;
};

// A count of 0 is ignored; a larger count than `best` replaces the result, an equal one joins it.
void appendIfMaxCount(std::vector<MinMaxResult>& result, uint32_t& best, double lower, double upper, uint32_t count);
// A count of 0 is ignored; a smaller count than `best` replaces the result, an equal one joins it.
void appendIfMinCount(std::vector<MinMaxResult>& result, uint32_t& best, double lower, double upper, uint32_t count);

class MinMax {
 public:
  // Reads the buffer with HalvexReader::read; its failures propagate.
  explicit MinMax(const std::vector<uint8_t>& buffer);

  // Every bin with the largest count / the smallest non-zero count, in offer order.
  std::vector<MinMaxResult> getMax() const;
  std::vector<MinMaxResult> getMin() const;
  // The highest / lowest non-empty bin, or nothing.
  std::vector<MinMaxResult> getMaxValue() const;
  std::vector<MinMaxResult> getMinValue() const;

 private:
  void check(const char* noTable) const;
  template <class Root> std::vector<MinMaxResult> maxCountBins(const Root& root) const;
  template <class Root> std::vector<MinMaxResult> minCountBins(const Root& root) const;
  template <class Root> std::vector<MinMaxResult> maxValueBin(const Root& root) const;
  template <class Root> std::vector<MinMaxResult> minValueBin(const Root& root) const;

  shared::QueryFrame frame_;
};

}  // namespace halvex::query::minmax
