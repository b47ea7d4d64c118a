#pragma once
// Component loggers: one named console logger per component, all with the same sink kind, level and pattern.
//
// A log call formats through one out-of-line function taking type-erased arguments, so a unit that logs needs
// only fmt's core header; the logging library itself is included by Logger.cpp (and by tests that add sinks).

#include <memory>
#include <string>
#include <utility>

#include <fmt/core.h>

namespace spdlog {
class logger;
namespace sinks {
class sink;
}  // namespace sinks
}  // namespace spdlog

namespace halvex::core::common {

// Line pattern shared by every component logger.
inline constexpr const char* kLogPattern = "[%Y-%m-%d %H:%M:%S.%e] [%n] [%^%l%$] [%t] [%@] [%!()]  %v";

// Levels, in the logging library's order and numbering.
enum class LogLevel : int { trace, debug, info, warn, err, critical, off };

// Where a line is logged from: the %@ (file:line) and %! (function) fields. Made where the line belongs, by
// HALVEX_LOG_SITE: the unit's own file and line and the function name as a literal. Frames shared by several
// units log under the site their caller hands them.
//
//   static constexpr SourceLoc kSite = HALVEX_LOG_SITE("insertintoTrie_4D_4x8");
//   logAt(coreLogger(), LogLevel::err, kSite, "Root is null.");
struct SourceLoc {
  const char* filename = nullptr;
  int line = 0;
  const char* funcname = nullptr;
};

// A component logger. Copies share the one registered logger behind it, which units that include the logging
// library reach through -> (sinks and levels in tests).
class Logger {
 public:
  Logger() = default;
  explicit Logger(std::shared_ptr<spdlog::logger> impl) noexcept : impl_(std::move(impl)) {}

  spdlog::logger* get() const noexcept { return impl_.get(); }
  spdlog::logger* operator->() const noexcept { return impl_.get(); }
  const std::shared_ptr<spdlog::logger>& shared() const noexcept { return impl_; }

 private:
  std::shared_ptr<spdlog::logger> impl_;
};

// Colour stdout sink at `level` with the shared pattern, wrapped by createLoggerWithSink.
Logger createLogger(std::string name, LogLevel level);

// Registers a logger with the one sink; the first logger starts the one-second periodic flush, which runs once
// per process (stopped and started again around fork()).
Logger createLoggerWithSink(std::string name, std::shared_ptr<spdlog::sinks::sink> sink, LogLevel level);

// The "halvex-core" logger, created on first use.
Logger coreLogger();

// Loggers created from now on flush after every line and start no periodic flush. For the copy of these
// loggers inside a library that the module opens later: the module's flusher stays the process's only one.
void flushEachLine();

// Stops the periodic flush and flushes every logger; the loggers stay usable (a later logger starts the flush
// again). Runs at interpreter exit and before the logging library's own objects are destroyed.
void shutdownLoggers();

// The out-of-line log calls: `text` written as it is, or `format` formatted with `args`, when `level` is on.
// A format that fails is reported through the logging library's error handler, as its own calls do.
void logText(const Logger& logger, LogLevel level, const SourceLoc& where, fmt::string_view text);
void logFormatted(const Logger& logger, LogLevel level, const SourceLoc& where, fmt::string_view format,
                  fmt::format_args args);

// `format` with `args`, for a text both logged and thrown.
std::string formatText(fmt::string_view format, fmt::format_args args);

// A lone string is written as it is; with arguments it is a format (checked at compile time where the language
// allows: C++20's consteval format strings).
inline void logAt(const Logger& logger, LogLevel level, const SourceLoc& where, fmt::string_view text) {
  logText(logger, level, where, text);
}
template <typename... Args>
void logAt(const Logger& logger, LogLevel level, const SourceLoc& where, fmt::format_string<Args...> format,
           Args&&... args) {
  logFormatted(logger, level, where, format, fmt::make_format_args(args...));
}

// Logs the text at error level, then throws it as an E (a lone string as it is, else formatted).
template <class E, typename... Args>
[[noreturn]] void logAndThrow(const Logger& logger, const SourceLoc& where, fmt::format_string<Args...> format,
                              Args&&... args) {
  std::string text;
  if constexpr (sizeof...(Args) == 0) {
    const fmt::string_view lone = format;
    text.assign(lone.data(), lone.size());
  } else {
    text = formatText(format, fmt::make_format_args(args...));
  }
  logText(logger, LogLevel::err, where, text);
  throw E(text);
}

}  // namespace halvex::core::common

// The site of the line it is written on, in the unit it is written in.
#define HALVEX_LOG_SITE(func) (::halvex::core::common::SourceLoc{__FILE__, __LINE__, func})

// Log with an explicit function name so the %@ and %! fields are filled.
#define HALVEX_LOG(logger, lvl, func, ...) \
  ::halvex::core::common::logAt((logger), (lvl), HALVEX_LOG_SITE(func), __VA_ARGS__)
#define HALVEX_LOG_ERROR(logger, func, ...) HALVEX_LOG(logger, ::halvex::core::common::LogLevel::err, func, __VA_ARGS__)
#define HALVEX_LOG_INFO(logger, func, ...) HALVEX_LOG(logger, ::halvex::core::common::LogLevel::info, func, __VA_ARGS__)
#define HALVEX_LOG_WARN(logger, func, ...) HALVEX_LOG(logger, ::halvex::core::common::LogLevel::warn, func, __VA_ARGS__)

// Logs at error level and throws the same text: HALVEX_LOG_THROW(log, "f", std::runtime_error, "Bad {}", x).
#define HALVEX_LOG_THROW(logger, func, Exception, ...) \
  ::halvex::core::common::logAndThrow<Exception>((logger), HALVEX_LOG_SITE(func), __VA_ARGS__)
