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

constexpr int kNameAttempts = 8;

}  // namespace

FileReplacement::~FileReplacement() { discard(); }

ReplaceResult FileReplacement::open(const std::string& utf8Path) {
  discard();
  write_.clear();
  committed_ = false;
  if (utf8Path.find('\0') != std::string::npos) return ReplaceResult::kOpenFailed;
  target_ = pathFromUtf8(utf8Path);
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(target_, ec))) {
    fs::path linked = fs::canonical(target_, ec);
    if (!ec) target_ = std::move(linked);
  }
  const fs::file_status status = fs::status(target_, ec);
  const bool exists = fs::exists(status);
  if (exists && !fs::is_regular_file(status) && !fs::is_directory(status)) {
    write_ = target_;
    return ReplaceResult::kDone;
  }
  if (exists && fs::is_regular_file(status) && !mayWrite(target_)) return ReplaceResult::kOpenFailed;
  if (createTemporary()) return ReplaceResult::kDone;
  if (exists && fs::is_regular_file(status)) {
    write_ = target_;
    return ReplaceResult::kDone;
  }
  return ReplaceResult::kOpenFailed;
}

bool FileReplacement::createTemporary() {
  // Same directory as the target, so the rename never crosses file systems.
  const std::string name = utf8FromPath(target_.filename());
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    fs::path candidate = target_.parent_path() / pathFromUtf8("." + name + "." + common::generateTraceId() + ".tmp");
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
  if (utf8Path.find('\0') == std::string::npos) {
    const fs::path target = pathFromUtf8(utf8Path);
    std::error_code ec;
    if (target.filename().empty() || fs::is_directory(target, ec)) return ReplaceResult::kOpenFailed;
  }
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

std::string printablePath(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '\0') {
      out += "\\0";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace halvex::core::io
