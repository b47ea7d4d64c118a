#pragma once
// Test helper: captures what a logger writes for as long as the object lives.
//
//   LogCapture capture;                       // "halvex-core", message text only
//   ... code under test ...
//   EXPECT_EQ(capture.lines(), (std::vector<std::string>{"..."}));
//
// The pattern can be widened, e.g. LogCapture capture(coreLogger(), "%l|%s|%!|%v") to also see the
// level, source file name and function name of each line.

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "common/Logger.h"

class LogCapture {
 public:
  explicit LogCapture(const halvex::core::common::Logger& logger = halvex::core::common::coreLogger(),
                      const std::string& pattern = "%v")
      : LogCapture(logger.shared(), pattern) {}

  // A logger of the logging library itself (its default logger).
  explicit LogCapture(std::shared_ptr<spdlog::logger> logger, const std::string& pattern = "%v")
      : logger_(std::move(logger)), sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(stream_)) {
    sink_->set_formatter(std::make_unique<spdlog::pattern_formatter>(pattern, spdlog::pattern_time_type::local,
                                                                     std::string("\n")));
    logger_->sinks().push_back(sink_);
  }

  ~LogCapture() {
    auto& sinks = logger_->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  }

  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Captured lines in order, without line ends.
  std::vector<std::string> lines() const {
    sink_->flush();
    std::vector<std::string> out;
    std::istringstream in(stream_.str());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  void clear() {
    sink_->flush();
    stream_.str({});
  }

 private:
  std::shared_ptr<spdlog::logger> logger_;
  std::ostringstream stream_;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};
