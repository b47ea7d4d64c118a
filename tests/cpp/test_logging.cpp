#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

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
  HALVEX_LOG(coreLogger(), spdlog::level::debug, "f", "hidden");
  EXPECT_TRUE(capture.lines().empty());
}
