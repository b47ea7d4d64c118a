#pragma once
// An export file written beside its target under a unique temporary name and renamed over the target only
// once everything was written and closed; on any failure the temporary is removed and the target is left
// as it was.
//
//   AtomicOutputFile out(path);
//   if (auto st = out.open(); !st.ok()) ...     // refused paths (NUL) and unwritable directories
//   ... write to out.stream() ...
//   if (auto st = out.commit(); !st.ok()) ...   // checked Close(), then the rename

#include <filesystem>
#include <memory>
#include <string>

#include <arrow/io/file.h>
#include <arrow/status.h>

namespace halvex::xport::writer {

class AtomicOutputFile {
 public:
  explicit AtomicOutputFile(std::string target);
  ~AtomicOutputFile();
  AtomicOutputFile(const AtomicOutputFile&) = delete;
  AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

  arrow::Status open();
  const std::shared_ptr<arrow::io::FileOutputStream>& stream() const { return stream_; }
  // Closes the stream (its status checked) and renames the temporary over the target.
  arrow::Status commit();

 private:
  void discard() noexcept;

  std::string target_;
  std::filesystem::path temp_;
  std::shared_ptr<arrow::io::FileOutputStream> stream_;
  bool committed_ = false;
};

// The path as text for messages, NUL characters shown as "\0".
std::string printablePath(const std::string& path);

}  // namespace halvex::xport::writer
