// A process that forks after logging: the child creates a new logger and finishes; the parent keeps logging.

#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include <spdlog/spdlog.h>

#include "common/Logger.h"
#include "schema/trie1d/1DxF.h"

namespace {

using halvex::core::common::coreLogger;
using halvex::core::common::createLogger;
using halvex::core::common::LogLevel;

// Exit status of the child, or -1 when it has not finished within ~20 s (it is killed then).
int waitForChild(pid_t pid) {
  for (int i = 0; i < 200; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    usleep(100000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

TEST(LoggerFork, ChildCreatesALoggerAfterAGeneration) {
  const std::vector<double> values = {1.0, 2.5, -3.0};
  const QuenArray view{values.data(), 3, Quen_dtype::Double};
  ASSERT_FALSE(generate_1DxF(view, true).empty());  // the core logger and the flusher exist now
  for (int round = 0; round < 2; ++round) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      auto logger = createLogger(round == 0 ? "halvex-fork-child-a" : "halvex-fork-child-b", LogLevel::info);
      logger->info("child logger");
      coreLogger()->info("child core line");
      logger->flush();
      _exit(generate_1DxF(view, false).empty() ? 2 : 0);
    }
    EXPECT_EQ(waitForChild(pid), 0) << "round " << round;
  }
  coreLogger()->info("parent still logs");
}

}  // namespace

#endif
