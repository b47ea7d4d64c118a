#pragma once
// An Arrow output stream on a file replaced all at once (io/FileReplacement.h): written under a unique
// temporary name beside the target and renamed over the target only once everything was written and closed;
// on any failure the temporary is removed and the target is left as it was.
//
//   AtomicOutputFile out(path);
//   if (auto st = out.open(); !st.ok()) ...     // refused paths (NUL, a directory) and unwritable directories
//   ... write to out.stream() ...
//   if (auto st = out.commit(); !st.ok()) ...   // checked Close(), then the rename

#include <memory>
#include <string>

#include <arrow/io/file.h>
#include <arrow/status.h>

#include "io/FileReplacement.h"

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
  std::string target_;
  halvex::core::io::FileReplacement file_;
  std::shared_ptr<arrow::io::FileOutputStream> stream_;
};

}  // namespace halvex::xport::writer
