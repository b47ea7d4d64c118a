#pragma once
// Percentile: the value below which p percent of the counted values of a 1DxT, 1DxF or 1DxP buffer lie,
// interpolated linearly inside the bin where p percent is reached.

#include <cstdint>
#include <vector>

#include "shared/QueryFrame.h"

namespace halvex::query::percentile {

class Percentile {
 public:
  // Reads the buffer with HalvexReader::read; its failures propagate.
  explicit Percentile(const std::vector<uint8_t>& buffer);

  // p in (0, 100): std::out_of_range otherwise; the other refusals are std::runtime_error.
  double getPercentile(double p) const;

 private:
  template <class Root> double computePercentile(const Root& root, double p) const;

  shared::QueryFrame frame_;
};

}  // namespace halvex::query::percentile
