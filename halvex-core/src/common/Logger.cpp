#include "common/Logger.h"

#include <chrono>
#include <mutex>

#include <exception>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#if !defined(_WIN32)
#include <pthread.h>
#endif

namespace halvex::core::common {

namespace {

// The one-second periodic flush of every logger. It is started once, by the first logger, instead of again by
// every logger: restarting it joins the previous flusher thread, which a forked child does not have. Around
// fork() it is stopped in the parent and started again on both sides.
struct PeriodicFlush {
  std::mutex mutex;
  bool running = false;
  bool at_fork_registered = false;
  bool each_line = false;  // flushEachLine() was called: no periodic flush
};

PeriodicFlush& periodicFlush() {
  static PeriodicFlush flush;
  return flush;
}

void startFlusher() { spdlog::flush_every(std::chrono::seconds(1)); }
// A worker with interval 0 has no thread; replacing the running one stops and joins it.
void stopFlusher() { spdlog::flush_every(std::chrono::seconds(0)); }

#if !defined(_WIN32)
void beforeFork() {
  auto& f = periodicFlush();
  f.mutex.lock();
  if (f.running) stopFlusher();
}
void afterFork() {
  auto& f = periodicFlush();
  if (f.running) startFlusher();
  f.mutex.unlock();
}
#endif

// Stops the flusher before the logging library's registry is destroyed at exit: created after the registry,
// so destroyed before it.
struct FlushStopAtExit {
  ~FlushStopAtExit() { shutdownLoggers(); }
};

void ensurePeriodicFlush() {
  auto& f = periodicFlush();
  std::lock_guard<std::mutex> lock(f.mutex);
  if (f.running) return;
  startFlusher();
  f.running = true;
  static FlushStopAtExit stop_at_exit;
  (void)stop_at_exit;
#if !defined(_WIN32)
  if (!f.at_fork_registered) {
    pthread_atfork(beforeFork, afterFork, afterFork);
    f.at_fork_registered = true;
  }
#endif
}

static_assert(static_cast<int>(LogLevel::trace) == spdlog::level::trace &&
              static_cast<int>(LogLevel::debug) == spdlog::level::debug &&
              static_cast<int>(LogLevel::info) == spdlog::level::info &&
              static_cast<int>(LogLevel::warn) == spdlog::level::warn &&
              static_cast<int>(LogLevel::err) == spdlog::level::err &&
              static_cast<int>(LogLevel::critical) == spdlog::level::critical &&
              static_cast<int>(LogLevel::off) == spdlog::level::off);

spdlog::level::level_enum toSpdlog(LogLevel level) { return static_cast<spdlog::level::level_enum>(level); }

spdlog::source_loc toSpdlog(const SourceLoc& where) { return {where.filename, where.line, where.funcname}; }

// The logging library's handler for a line that failed to format; it is protected there.
struct ErrorHandlerAccess : spdlog::logger {
  using spdlog::logger::err_handler_;
};

void reportError(spdlog::logger& logger, const std::string& message) {
  (logger.*(&ErrorHandlerAccess::err_handler_))(message);
}

}  // namespace

Logger createLogger(std::string name, LogLevel level) {
  // ANSI colour sink; colours only when stdout is a terminal.
  auto sink = std::make_shared<spdlog::sinks::stdout_color_sink_mt>(spdlog::color_mode::automatic);
  sink->set_level(toSpdlog(level));
  sink->set_formatter(
      std::make_unique<spdlog::pattern_formatter>(kLogPattern, spdlog::pattern_time_type::local));
  return createLoggerWithSink(std::move(name), std::move(sink), level);
}

Logger createLoggerWithSink(std::string name, std::shared_ptr<spdlog::sinks::sink> sink, LogLevel level) {
  auto logger = std::make_shared<spdlog::logger>(std::move(name), std::move(sink));
  logger->set_level(toSpdlog(level));
  spdlog::register_logger(logger);
  if (periodicFlush().each_line) {
    logger->flush_on(spdlog::level::trace);
  } else {
    ensurePeriodicFlush();
  }
  return Logger(std::move(logger));
}

Logger coreLogger() {
  static const Logger logger = createLogger("halvex-core", LogLevel::info);
  return logger;
}

void logText(const Logger& logger, LogLevel level, const SourceLoc& where, fmt::string_view text) {
  logger->log(toSpdlog(where), toSpdlog(level), spdlog::string_view_t(text.data(), text.size()));
}

// The library's own formatting log call, with the arguments already erased: the same enabled test, buffer and
// error report.
void logFormatted(const Logger& logger, LogLevel level, const SourceLoc& where, fmt::string_view format,
                  fmt::format_args args) {
  spdlog::logger& impl = *logger.get();
  const auto lvl = toSpdlog(level);
  if (!impl.should_log(lvl) && !impl.should_backtrace()) return;
  try {
    spdlog::memory_buf_t buf;
    fmt::vformat_to(fmt::appender(buf), format, args);
    impl.log(toSpdlog(where), lvl, spdlog::string_view_t(buf.data(), buf.size()));
  } catch (const std::exception& ex) {
    if (where.filename)
      reportError(impl, fmt::format("{} [{}({})]", ex.what(), where.filename, where.line));
    else
      reportError(impl, ex.what());
  } catch (...) {
    reportError(impl, "Rethrowing unknown exception in logger");
    throw;
  }
}

std::string formatText(fmt::string_view format, fmt::format_args args) { return fmt::vformat(format, args); }

void flushEachLine() {
  auto& f = periodicFlush();
  std::lock_guard<std::mutex> lock(f.mutex);
  f.each_line = true;
}

void shutdownLoggers() {
  auto& f = periodicFlush();
  std::lock_guard<std::mutex> lock(f.mutex);
  if (!f.running) return;
  stopFlusher();
  f.running = false;
  spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& l) { l->flush(); });
}

}  // namespace halvex::core::common
