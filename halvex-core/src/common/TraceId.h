#pragma once
// Trace IDs tag the log lines of one generation run.

#include <string>

namespace halvex::core::common {

// A fresh random version-4 UUID in canonical lowercase text form (36 characters).
std::string generateTraceId();

}  // namespace halvex::core::common
