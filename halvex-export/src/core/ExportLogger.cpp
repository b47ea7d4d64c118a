/*
 * Keeps the export logger in a function-local static, so concurrent first calls still create it
 * only once.
 */
#include "core/ExportLogger.h"

#include "common/Logger.h"

namespace halvex::xport::core {

halvex::core::common::Logger exportLogger() {
  static const halvex::core::common::Logger logger =
      halvex::core::common::createLogger("halvex-export", halvex::core::common::LogLevel::info);
  return logger;
}

}  // namespace halvex::xport::core
