#pragma once
// CDF: the share of the counted values of a 1DxT, 1DxF or 1DxP buffer at or below a value, counting whole bins,
// or also the covered part of the bin that holds the value.

#include <cstdint>
#include <vector>

#include "shared/QueryFrame.h"

namespace halvex::query::cdf {

class CDF {
 public:
  // Reads the buffer with HalvexReader::read (its failures propagate) and keeps a copy of it.
  explicit CDF(const std::vector<uint8_t>& buffer);

  // P(X <= value) in [0, 1]; 0.0 for a buffer without counted values. Refusals are std::runtime_error.
  double getCDF(double value, bool interpolate) const;

 private:
  template <class Root> double computeCDF(const Root& root, double value, bool interpolate) const;

  shared::QueryFrame frame_;
  std::vector<uint8_t> buffer_;
};

}  // namespace halvex::query::cdf
