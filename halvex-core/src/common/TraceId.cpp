#include "common/TraceId.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>

namespace halvex::core::common {

std::string generateTraceId() {
  // A new generator per call, seeded from the operating system's random device.
  boost::uuids::random_generator gen;
  return boost::uuids::to_string(gen());
}

}  // namespace halvex::core::common
