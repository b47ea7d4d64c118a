// Paths in and out of the build: compiled-in source paths relative to the project root (they show in every
// log line), and UTF-8 file names naming the file they spell.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "io/BufferFile.h"
#include "io/Utf8Path.h"
#include "schema/trie1d/1DxT.h"

namespace {

// Lets one expected spelling serve both separators, since a Windows build may put backslashes into
// __FILE__.
std::string slashes(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

TEST(PlatformPaths, CompiledInSourcePathsAreRelativeToTheProjectRoot) {
  EXPECT_EQ(slashes(__FILE__), "tests/cpp/test_platform_paths.cpp");
  const std::vector<double> values = {1.0, 0.25, -8.0};
  // The pattern prints only the source location, as file:line, so each captured line can be split
  // at its last colon.
  LogCapture capture(halvex::core::common::coreLogger(), "%@");
  generate_1DxT(QuenArray{values.data(), 3, Quen_dtype::Double}, true);
  const auto lines = capture.lines();
  ASSERT_FALSE(lines.empty());
  for (const auto& line : lines) {
    const std::string file = slashes(line.substr(0, line.rfind(':')));
    // rfind with start 0 can match only at the beginning, which makes this a prefix test: an
    // absolute path that merely contains the directory fails.
    EXPECT_EQ(file.rfind("halvex-core/src/", 0), 0u) << line;
    EXPECT_GT(std::stoi(line.substr(line.rfind(':') + 1)), 0) << line;
  }
}

TEST(PlatformPaths, Utf8FileNamesNameTheFileTheySpell) {
  const std::string dir = ::testing::TempDir();
  // A hex escape runs on through every hex digit after it; the t and the hyphens here end each one
  // in time.
  const std::string name = "halvex-\xc3\xa9t\xc3\xa9-\xe6\x97\xa5\xe6\x9c\xac.hlvx";  // "halvex-été-日本.hlvx"
  const std::string path = dir + (dir.empty() || dir.back() == '/' || dir.back() == '\\' ? "" : "/") + name;
  const std::vector<uint8_t> bytes = {1, 2, 3, 0xFF};
  halvex::core::io::writeBufferToFile(bytes, path);
  const auto fs_path = halvex::core::io::pathFromUtf8(path);
  ASSERT_TRUE(std::filesystem::exists(fs_path));
  // u8string returns a different string type from C++20 on, so the bytes are copied through a char
  // pointer to compare under either standard.
  const auto spelled = fs_path.filename().u8string();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(spelled.data()), spelled.size()), name);
  std::ifstream in(fs_path, std::ios::binary);
  const std::vector<uint8_t> back{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(back, bytes);
  std::filesystem::remove(fs_path);
}

}  // namespace
