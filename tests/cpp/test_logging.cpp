/*
 * Checks the text that the core logger writes and the form of the trace ids. The logging tests
 * send lines through the macros to the logger returned by coreLogger() while a LogCapture local to
 * the test collects them, then compare the captured text. That logger is one shared object, so
 * captures are kept to the scope of one test.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "common/Logger.h"
#include "common/TraceId.h"

using namespace halvex::core::common;

TEST(TraceId, CanonicalVersion4Form) {
  const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const std::string id = generateTraceId();
    ASSERT_EQ(id.size(), 36u);
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
  }
  // The set drops duplicates, so 64 entries after 64 draws mean that no id came twice.
  EXPECT_EQ(seen.size(), 64u);
}

TEST(Logger, CoreLoggerIsCreatedOnce) {
  auto a = coreLogger();
  auto b = coreLogger();
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(a->name(), "halvex-core");
  EXPECT_EQ(a->level(), spdlog::level::info);
  EXPECT_EQ(spdlog::get("halvex-core").get(), a.get());
  EXPECT_EQ(a->sinks().size(), 1u);
}

TEST(Logger, LineMatchesPattern) {
  // Same pattern as the console sink, captured beside it.
  LogCapture capture(coreLogger(), kLogPattern);
  // Right only while the macro call stands on the very next line.
  const int line = __LINE__ + 1;
  HALVEX_LOG_INFO(coreLogger(), "halvex::test::probe", "hello {}", 42);
  const auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 1u);
  const std::regex form(R"(^\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\] \[halvex-core\] \[info\] \[\d+\] \[(.+):(\d+)\] \[halvex::test::probe\(\)\]  hello 42$)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[0], m, form)) << lines[0];
  EXPECT_NE(m[1].str().find("test_logging.cpp"), std::string::npos);
  EXPECT_EQ(std::stoi(m[2].str()), line);
}

TEST(Logger, DebugLinesAreDropped) {
  LogCapture capture;
  HALVEX_LOG(coreLogger(), LogLevel::debug, "f", "hidden");
  EXPECT_TRUE(capture.lines().empty());
}

TEST(Logger, LoneStringIsWrittenAsItIsAndArgumentsAreFormatted) {
  const std::string lone = "braces {} and {{ stay";
  LogCapture capture;
  HALVEX_LOG_INFO(coreLogger(), "f", "braces {} and {{ stay");
  HALVEX_LOG_INFO(coreLogger(), "f", lone);
  // With arguments the text is a format string: {{y}} becomes {y}, and 10 under {:02x} becomes 0a.
  HALVEX_LOG_INFO(coreLogger(), "f", "x {} {{y}} 0x{:02x}", 1, 10u);
  HALVEX_LOG_INFO(coreLogger(), "f", fmt::runtime(lone), 7);
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{"braces {} and {{ stay", "braces {} and {{ stay",
                                                       "x 1 {y} 0x0a", "braces 7 and { stay"}));
}

TEST(Logger, FormatFailureIsReportedNotThrown) {
  LogCapture capture;
  ::testing::internal::CaptureStderr();
  // Two placeholders with one argument can fail only at run time here, because fmt::runtime skips
  // the compile-time check.
  EXPECT_NO_THROW(HALVEX_LOG_ERROR(coreLogger(), "f", fmt::runtime("{} {}"), 1));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_NE(err.find("[*** LOG ERROR"), std::string::npos) << err;
  EXPECT_NE(err.find("test_logging.cpp("), std::string::npos) << err;
}

TEST(Logger, LogThrowLogsAndThrowsTheSameText) {
  LogCapture capture(coreLogger(), "%l|%!|%v");
  try {
    // In {}}} the first two characters are the placeholder and the last two an escaped brace, so 5
    // and 4 give "k is 5 of {1..4}".
    HALVEX_LOG_THROW(coreLogger(), "halvex::test::thrower", std::out_of_range, "k is {} of {{1..{}}}", 5, 4);
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "k is 5 of {1..4}");
  }
  try {
    HALVEX_LOG_THROW(coreLogger(), "halvex::test::thrower", std::runtime_error, "lone {} text");
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "lone {} text");
  }
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{"error|halvex::test::thrower|k is 5 of {1..4}",
                                                       "error|halvex::test::thrower|lone {} text"}));
}
