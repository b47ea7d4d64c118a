/*
 * Creates the logger once in a function-local static and returns it by value.
 */
#include "shared/QueryLogger.h"

#include "common/Logger.h"

namespace halvex::query::shared {

core::common::Logger queryLogger() {
  static const core::common::Logger logger =
      core::common::createLogger("halvex-query", core::common::LogLevel::info);
  return logger;
}

}  // namespace halvex::query::shared
