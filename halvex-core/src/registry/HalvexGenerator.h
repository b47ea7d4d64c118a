#pragma once
// Abstract, stateless generator of one configuration.

#include <cstdint>
#include <vector>

#include "common/QuenArray.h"

namespace halvex::core::api {

class HalvexGenerator {
 public:
  virtual ~HalvexGenerator() = default;
  // The complete serialized buffer: header, payload and end marker.
  virtual std::vector<uint8_t> generate(const std::vector<const QuenArray*>& arrays, bool default_mode) = 0;
};

}  // namespace halvex::core::api
