#include "common/Logger.h"

#include <chrono>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_color_sinks.h>

namespace halvex::core::common {

std::shared_ptr<spdlog::logger> createLogger(std::string name, spdlog::level::level_enum level) {
  // ANSI colour sink; colours only when stdout is a terminal.
  auto sink = std::make_shared<spdlog::sinks::stdout_color_sink_mt>(spdlog::color_mode::automatic);
  sink->set_level(level);
  sink->set_formatter(
      std::make_unique<spdlog::pattern_formatter>(kLogPattern, spdlog::pattern_time_type::local));
  return createLoggerWithSink(std::move(name), std::move(sink), level);
}

std::shared_ptr<spdlog::logger> createLoggerWithSink(std::string name, spdlog::sink_ptr sink,
                                                     spdlog::level::level_enum level) {
  auto logger = std::make_shared<spdlog::logger>(std::move(name), std::move(sink));
  logger->set_level(level);
  spdlog::register_logger(logger);
  spdlog::flush_every(std::chrono::seconds(1));
  return logger;
}

std::shared_ptr<spdlog::logger> coreLogger() {
  static const std::shared_ptr<spdlog::logger> logger = createLogger("halvex-core", spdlog::level::info);
  return logger;
}

}  // namespace halvex::core::common
