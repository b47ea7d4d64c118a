#include "core/ExportLogger.h"

#include "common/Logger.h"

namespace halvex::xport::core {

std::shared_ptr<spdlog::logger> exportLogger() {
  static const std::shared_ptr<spdlog::logger> logger =
      halvex::core::common::createLogger("halvex-export", spdlog::level::info);
  return logger;
}

}  // namespace halvex::xport::core
