/*
 * Hands out one process-wide logger through a function-local static, whose initialization C++
 * makes thread-safe.
 */
#include "common/QueryLogger.h"

#include "common/Logger.h"

namespace halvex::query::common {

std::shared_ptr<spdlog::logger> queryLogger() {
  static const std::shared_ptr<spdlog::logger> logger =
      core::common::createLogger("halvex-query", spdlog::level::info);
  return logger;
}

}  // namespace halvex::query::common
