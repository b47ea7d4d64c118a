// Files replaced all at once: the content lands whole or not at all, no temporary outlives a call, and the
// replaced file keeps its permissions and its links.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <system_error>
#include <vector>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "io/FileReplacement.h"

namespace {

namespace fs = std::filesystem;
using halvex::core::io::FileReplacement;
using halvex::core::io::replaceFileContent;
using halvex::core::io::ReplaceResult;
using Bytes = std::vector<uint8_t>;

// A fresh, empty directory per test.
class FileReplacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("halvex-replace-" + std::string(
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }

  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename().string());
    return names;
  }

  fs::path dir_;
};

Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

const Bytes kOld = {'o', 'l', 'd', 0, 1};
const Bytes kNew = {0xFF, 0x00, 0x0A, 0x0D, 0x1A, 'n', 'e', 'w'};

TEST_F(FileReplacementTest, ReplacesTheContentAndKeepsThePermissions) {
  const fs::path target = dir_ / "out.hlvx";
  writeFile(target, kOld);
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(replaceFileContent(target.string(), kNew), ReplaceResult::kDone);
  EXPECT_EQ(readFile(target), kNew);
#if !defined(_WIN32)
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
  EXPECT_EQ(replaceFileContent((dir_ / "fresh").string(), {}), ReplaceResult::kDone);
  EXPECT_EQ(fs::file_size(dir_ / "fresh"), 0u);
  EXPECT_EQ(entries(), (std::set<std::string>{"out.hlvx", "fresh"}));
}

// A failure after the temporary was made, in the write (the caller gives up) or in the rename, removes the
// temporary and leaves the target as it was.
TEST_F(FileReplacementTest, FailureRemovesTheTemporaryAndLeavesTheTarget) {
  const fs::path target = dir_ / "out.hlvx";
  writeFile(target, kOld);
  {
    FileReplacement file;
    ASSERT_EQ(file.open(target.string()), ReplaceResult::kDone);
    EXPECT_NE(file.writePath(), target);
    EXPECT_EQ(file.writePath().parent_path(), target.parent_path());
    writeFile(file.writePath(), kNew);
    EXPECT_EQ(entries().size(), 2u);
  }  // not committed
  EXPECT_EQ(readFile(target), kOld);
  EXPECT_EQ(entries(), std::set<std::string>{"out.hlvx"});

  const fs::path folder = dir_ / "folder";  // a rename over a non-empty directory fails everywhere
  FileReplacement file;
  ASSERT_EQ(file.open(folder.string()), ReplaceResult::kDone);
  writeFile(file.writePath(), kNew);
  fs::create_directories(folder);  // appears after the open
  writeFile(folder / "keep", kOld);
  std::error_code error;
  EXPECT_EQ(file.commit(error), ReplaceResult::kWriteFailed);
  EXPECT_TRUE(error);
  EXPECT_EQ(readFile(folder / "keep"), kOld);
  EXPECT_EQ(entries(), (std::set<std::string>{"out.hlvx", "folder"}));
}

// Unusable paths are refused before anything is created, by the one-call replacement and by open.
TEST_F(FileReplacementTest, UnusablePathsAreRefused) {
  fs::create_directories(dir_ / "folder");
  const std::string base = dir_.string() + "/";
  const std::vector<std::string> paths = {
      base + "no-such-dir/out.hlvx",
      base + "out.hlvx" + std::string(1, '\0') + ".txt",  // the system would open "out.hlvx"
      base + "folder",
      base + "folder/",
      base + "out\xff.hlvx",          // not UTF-8
      base + "out\xed\xa0\x80.hlvx",  // a surrogate, which names no file on Windows
  };
  for (const std::string& path : paths) {
    EXPECT_EQ(replaceFileContent(path, kNew), ReplaceResult::kOpenFailed) << halvex::core::io::printablePath(path);
    FileReplacement file;
    EXPECT_EQ(file.open(path), ReplaceResult::kOpenFailed) << halvex::core::io::printablePath(path);
  }
  EXPECT_EQ(entries(), std::set<std::string>{"folder"});
  EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
}

// Messages show every path as UTF-8 text: NUL as \0, bytes outside well-formed UTF-8 as \xNN.
TEST(PrintablePath, ShowsNulAndBytesThatAreNotUtf8) {
  using halvex::core::io::isUsablePath;
  using halvex::core::io::printablePath;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a.hlvx", "a.hlvx"},
      {std::string("a.hlvx\0/../b", 12), "a.hlvx\\0/../b"},
      {"\xc3\xa9t\xc3\xa9-\xe6\x97\xa5-\xf0\x9f\x98\x80", "\xc3\xa9t\xc3\xa9-\xe6\x97\xa5-\xf0\x9f\x98\x80"},
      {"a\xff", "a\\xff"},
      {"\xc3", "\\xc3"},                          // cut short
      {"\xc0\xaf", "\\xc0\\xaf"},                  // overlong "/"
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},          // surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // beyond U+10FFFF
  };
  for (const auto& [path, shown] : cases) {
    EXPECT_EQ(printablePath(path), shown);
    EXPECT_EQ(isUsablePath(path), path == shown) << shown;
  }
}

// The temporary's name does not grow with the target's: the longest name the directory takes can be written.
TEST_F(FileReplacementTest, LongestFileNameCanBeReplaced) {
  const std::string name(255, 'n');  // the longest name on common file systems
  std::error_code ec;
  { std::ofstream probe(dir_ / name); }
  if (!fs::exists(dir_ / name, ec)) GTEST_SKIP() << "no 255-byte names here";
  fs::remove(dir_ / name);
  EXPECT_EQ(replaceFileContent((dir_ / name).string(), kNew), ReplaceResult::kDone);
  EXPECT_EQ(readFile(dir_ / name), kNew);
  EXPECT_EQ(replaceFileContent((dir_ / name).string(), kOld), ReplaceResult::kDone);
  EXPECT_EQ(readFile(dir_ / name), kOld);
  FileReplacement file;
  ASSERT_EQ(file.open((dir_ / "a").string()), ReplaceResult::kDone);
  EXPECT_LE(file.writePath().filename().string().size(), 32u);
  EXPECT_EQ(entries().size(), 2u);
}

#if !defined(_WIN32)
TEST_F(FileReplacementTest, SymbolicLinkIsFollowed) {
  const fs::path real = dir_ / "real.hlvx";
  const fs::path link = dir_ / "link.hlvx";
  writeFile(real, kOld);
  fs::create_symlink(real.filename(), link);
  EXPECT_EQ(replaceFileContent(link.string(), kNew), ReplaceResult::kDone);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_EQ(readFile(real), kNew);
  EXPECT_EQ(entries(), (std::set<std::string>{"real.hlvx", "link.hlvx"}));
}

// A link that names no file yet gets the file where it points; the link stays. So does a link to a link,
// relative or absolute, while a loop of links is refused.
TEST_F(FileReplacementTest, DanglingSymbolicLinkGetsTheFileItNames) {
  fs::create_directories(dir_ / "sub");
  fs::create_symlink("sub/real.hlvx", dir_ / "link.hlvx");
  fs::create_symlink(dir_ / "link.hlvx", dir_ / "outer.hlvx");
  EXPECT_EQ(replaceFileContent((dir_ / "outer.hlvx").string(), kNew), ReplaceResult::kDone);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "outer.hlvx")));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "link.hlvx")));
  EXPECT_EQ(readFile(dir_ / "sub" / "real.hlvx"), kNew);
  EXPECT_EQ(entries(), (std::set<std::string>{"sub", "link.hlvx", "outer.hlvx"}));

  fs::create_symlink("loop-b", dir_ / "loop-a");
  fs::create_symlink("loop-a", dir_ / "loop-b");
  EXPECT_EQ(replaceFileContent((dir_ / "loop-a").string(), kNew), ReplaceResult::kOpenFailed);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "loop-a")));
  fs::create_symlink("sub", dir_ / "to-dir");
  EXPECT_EQ(replaceFileContent((dir_ / "to-dir").string(), kNew), ReplaceResult::kOpenFailed);
  EXPECT_EQ(entries(), (std::set<std::string>{"sub", "link.hlvx", "outer.hlvx", "loop-a", "loop-b", "to-dir"}));
}

// A device is written in place: a rename would replace the device itself.
TEST_F(FileReplacementTest, DeviceIsWrittenInPlace) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(replaceFileContent("/dev/full", Bytes(100000, 0x42)), ReplaceResult::kWriteFailed);
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// A file the caller may write in a directory it may not write to is written in place.
TEST_F(FileReplacementTest, FileInALockedDirectoryIsWrittenInPlace) {
  if (::geteuid() == 0) GTEST_SKIP() << "directory permissions do not bind root";
  const fs::path target = dir_ / "out.hlvx";
  writeFile(target, kOld);
  fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_EQ(replaceFileContent(target.string(), kNew), ReplaceResult::kDone);
  EXPECT_EQ(readFile(target), kNew);
  EXPECT_EQ(replaceFileContent((dir_ / "new.hlvx").string(), kNew), ReplaceResult::kOpenFailed);
  fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(entries(), std::set<std::string>{"out.hlvx"});
}

// A read-only file is refused and kept, although a rename could replace it.
TEST_F(FileReplacementTest, ReadOnlyFileIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "file permissions do not bind root";
  const fs::path target = dir_ / "out.hlvx";
  writeFile(target, kOld);
  fs::permissions(target, fs::perms::owner_read);
  EXPECT_EQ(replaceFileContent(target.string(), kNew), ReplaceResult::kOpenFailed);
  FileReplacement file;
  EXPECT_EQ(file.open(target.string()), ReplaceResult::kOpenFailed);
  EXPECT_EQ(readFile(target), kOld);
  EXPECT_EQ(entries(), std::set<std::string>{"out.hlvx"});
}
#endif

}  // namespace
