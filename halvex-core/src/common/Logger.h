#pragma once
// Component loggers: one named console logger per component, all with the same sink kind, level and pattern.

#include <memory>
#include <string>

#include <spdlog/spdlog.h>

namespace halvex::core::common {

// Line pattern shared by every component logger.
inline constexpr const char* kLogPattern = "[%Y-%m-%d %H:%M:%S.%e] [%n] [%^%l%$] [%t] [%@] [%!()]  %v";

// Colour stdout sink at `level` with the shared pattern, wrapped by createLoggerWithSink.
std::shared_ptr<spdlog::logger> createLogger(std::string name, spdlog::level::level_enum level);

// Registers a logger with the one sink; the first logger starts the one-second periodic flush, which runs once
// per process (stopped and started again around fork()).
std::shared_ptr<spdlog::logger> createLoggerWithSink(std::string name, spdlog::sink_ptr sink,
                                                     spdlog::level::level_enum level);

// The "halvex-core" logger, created on first use.
std::shared_ptr<spdlog::logger> coreLogger();

// Stops the periodic flush and flushes every logger; the loggers stay usable (a later logger starts the flush
// again). Runs at interpreter exit and before the logging library's own objects are destroyed.
void shutdownLoggers();

}  // namespace halvex::core::common

// Log with an explicit function name so the %@ and %! fields are filled.
#define HALVEX_LOG(logger, lvl, func, ...) \
  (logger)->log(spdlog::source_loc{__FILE__, __LINE__, func}, lvl, __VA_ARGS__)
#define HALVEX_LOG_ERROR(logger, func, ...) HALVEX_LOG(logger, spdlog::level::err, func, __VA_ARGS__)
#define HALVEX_LOG_INFO(logger, func, ...) HALVEX_LOG(logger, spdlog::level::info, func, __VA_ARGS__)
#define HALVEX_LOG_WARN(logger, func, ...) HALVEX_LOG(logger, spdlog::level::warn, func, __VA_ARGS__)
