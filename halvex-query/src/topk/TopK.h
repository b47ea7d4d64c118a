#pragma once
// TopK: the highest bins of a 1DxT, 1DxF or 1DxP buffer that together hold k percent of its counted values,
// from +infinity downwards. Refused calls are logged on "halvex-query" before they throw.

#include <cstdint>
#include <vector>

#include "shared/QueryFrame.h"

namespace halvex::query::topk {

struct TopKResult {
  double lower_bound;
  double upper_bound;
  uint32_t count;
  uint32_t internal_representation;  // the bin's key; 0xFFFFFFFF for the infinite and zero classes
};

class TopK {
 public:
  // Takes the buffer over; reads it with HalvexReader::read, whose failures propagate.
  explicit TopK(std::vector<uint8_t> buffer);

  // k in (0, 100]: std::out_of_range otherwise; the other refusals are std::runtime_error.
  std::vector<TopKResult> getTopK(double k) const;

 private:
  template <class Root> std::vector<TopKResult> topKBins(const Root& root, double k) const;

  shared::QueryFrame frame_;
  std::vector<uint8_t> buffer_;
};

}  // namespace halvex::query::topk
