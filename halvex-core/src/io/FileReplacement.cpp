#include "io/FileReplacement.h"

#include <fstream>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "common/TraceId.h"
#include "io/Utf8Path.h"

namespace halvex::core::io {

namespace fs = std::filesystem;

namespace {

// Renames from over an existing to as well as to a new name.
void renameOver(const fs::path& from, const fs::path& to, std::error_code& error) {
#if defined(_WIN32)
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    error.clear();
  } else {
    error = std::error_code(static_cast<int>(GetLastError()), std::system_category());
  }
#else
  fs::rename(from, to, error);
#endif
}

constexpr int kLinkHops = 40;  // as many as a path lookup follows
constexpr int kNameAttempts = 8;
constexpr size_t kUniqueDigits = 8;  // hex digits of the random part of a temporary's name

// Whether the caller may write the existing file at path, as an in-place open would require: a rename
// would otherwise replace a read-only file.
bool mayWrite(const fs::path& path) {
#if defined(_WIN32)
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
#else
  return ::access(path.c_str(), W_OK) == 0;
#endif
}

// Replaces path by the path a symbolic link there names, link after link, so that the file is written
// where the link points, also when nothing is there yet. False for a loop of links.
bool followLinks(fs::path& path) {
  for (int hop = 0; hop < kLinkHops; ++hop) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec))) return true;
    const fs::path named = fs::read_symlink(path, ec);
    if (ec) return false;
    path = named.is_absolute() ? named : path.parent_path() / named;
  }
  return false;
}

}  // namespace

FileReplacement::~FileReplacement() { discard(); }

ReplaceResult FileReplacement::open(const std::string& utf8Path) {
  discard();
  write_.clear();
  committed_ = false;
  if (!isUsablePath(utf8Path)) return ReplaceResult::kOpenFailed;
  target_ = pathFromUtf8(utf8Path);
  if (target_.filename().empty() || !followLinks(target_)) return ReplaceResult::kOpenFailed;
  std::error_code ec;
  const fs::file_status status = fs::status(target_, ec);
  const bool exists = fs::exists(status);
  if (fs::is_directory(status)) return ReplaceResult::kOpenFailed;
  if (exists && !fs::is_regular_file(status)) {
    write_ = target_;
    return ReplaceResult::kDone;
  }
  if (exists && !mayWrite(target_)) return ReplaceResult::kOpenFailed;
  if (createTemporary()) return ReplaceResult::kDone;
  if (exists) {
    write_ = target_;
    return ReplaceResult::kDone;
  }
  return ReplaceResult::kOpenFailed;
}

bool FileReplacement::createTemporary() {
  // Same directory as the target, so the rename never crosses file systems. The name's length does not
  // depend on the target's, so any name the directory takes leaves room for it.
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string unique = common::generateTraceId().substr(0, kUniqueDigits);
    fs::path candidate = target_.parent_path() / pathFromUtf8(".hx" + unique + ".tmp");
    std::error_code ec;
    if (fs::exists(candidate, ec) || ec) continue;
    std::ofstream created(candidate, std::ios::binary | std::ios::trunc);
    if (!created.is_open()) return false;
    created.close();
    write_ = std::move(candidate);
    temporary_ = true;
    return true;
  }
  return false;
}

ReplaceResult FileReplacement::commit(std::error_code& error) {
  error.clear();
  if (!temporary_) {
    committed_ = !write_.empty();
    return committed_ ? ReplaceResult::kDone : ReplaceResult::kWriteFailed;
  }
  std::error_code ec;
  const fs::file_status previous = fs::status(target_, ec);
  if (!ec && fs::is_regular_file(previous)) fs::permissions(write_, previous.permissions(), ec);
  renameOver(write_, target_, error);
  if (error) {
    discard();
    return ReplaceResult::kWriteFailed;
  }
  temporary_ = false;
  committed_ = true;
  return ReplaceResult::kDone;
}

void FileReplacement::discard() noexcept {
  if (!temporary_) return;
  std::error_code ec;
  fs::remove(write_, ec);
  temporary_ = false;
}

ReplaceResult replaceFileContent(const std::string& utf8Path, const std::vector<uint8_t>& bytes) {
  FileReplacement file;
  if (const ReplaceResult opened = file.open(utf8Path); opened != ReplaceResult::kDone) return opened;
  std::ofstream out(file.writePath(), std::ios::binary | std::ios::trunc);
  if (!out.is_open()) return ReplaceResult::kOpenFailed;
  if (!bytes.empty()) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (out.fail()) return ReplaceResult::kWriteFailed;
  std::error_code error;
  return file.commit(error);
}

}  // namespace halvex::core::io
