#pragma once
// Replacing a file all at once. The new content goes to a uniquely named temporary file beside the target,
// which is renamed over the target only once it is completely written and closed; on failure the temporary
// is removed and the target keeps what it held. A replaced file keeps its permissions, and a symbolic link is
// followed: the file it names is replaced or, if there is none yet, created; the link stays. Other hard links
// to a replaced file keep the old content: the rename gives the path a new file.
//
// A directory, and an existing file the caller may not write (read-only), are refused before anything is
// written, as an in-place open would refuse them.
// Two targets are written in place, as a plain truncating write would write them: an existing target that
// is neither a regular file nor a directory (a device or a pipe, which a rename would replace), and an
// existing file beside which no temporary can be created (a directory the caller may not write to).
//
//   FileReplacement file;
//   if (file.open(path) != ReplaceResult::kDone) ...   // unusable path (isUsablePath), or nowhere to write
//   ... write everything to file.writePath() and close it ...
//   std::error_code ec;
//   if (file.commit(ec) != ReplaceResult::kDone) ...   // ec: why the rename failed
//
// Paths are UTF-8 text (pathFromUtf8); messages show them through printablePath.

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "io/Utf8Path.h"

namespace halvex::core::io {

enum class ReplaceResult {
  kDone,
  kOpenFailed,   // unusable path or no file could be created there; nothing changed
  kWriteFailed,  // write, close or rename failed; the target is untouched unless written in place
};

class FileReplacement {
 public:
  FileReplacement() = default;
  ~FileReplacement();  // removes the temporary unless committed
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Refuses a path that is not usable (isUsablePath), ends in a separator, names a directory or a loop of
  // symbolic links. Otherwise creates the temporary, empty, or picks the target itself for an in-place write.
  ReplaceResult open(const std::string& utf8Path);
  // Where the content is to be written: the temporary, or the target when written in place.
  const std::filesystem::path& writePath() const { return write_; }
  // Gives the temporary the replaced file's permissions and renames it over the target. Call it once
  // the content is written and closed.
  ReplaceResult commit(std::error_code& error);
  // Removes the temporary now (its stream must be closed first on Windows).
  void discard() noexcept;

 private:
  bool createTemporary();

  std::filesystem::path target_;
  std::filesystem::path write_;
  bool temporary_ = false;
  bool committed_ = false;
};

// Replaces the content of the file at utf8Path with bytes; refusals as for FileReplacement::open.
ReplaceResult replaceFileContent(const std::string& utf8Path, const std::vector<uint8_t>& bytes);

}  // namespace halvex::core::io
