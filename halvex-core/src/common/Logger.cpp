#include "common/Logger.h"

#include <chrono>
#include <mutex>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_color_sinks.h>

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

}  // namespace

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
  ensurePeriodicFlush();
  return logger;
}

std::shared_ptr<spdlog::logger> coreLogger() {
  static const std::shared_ptr<spdlog::logger> logger = createLogger("halvex-core", spdlog::level::info);
  return logger;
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
