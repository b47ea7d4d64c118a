#include "writer/AtomicOutputFile.h"

#include <system_error>
#include <utility>

#include "io/Utf8Path.h"

namespace halvex::xport::writer {

using halvex::core::io::ReplaceResult;

AtomicOutputFile::AtomicOutputFile(std::string target) : target_(std::move(target)) {}

AtomicOutputFile::~AtomicOutputFile() {
  // The stream is closed before its file is removed (an open file cannot be removed on Windows).
  if (stream_ && !stream_->closed()) (void)stream_->Close();
}

arrow::Status AtomicOutputFile::open() {
  // The file streams would cut the name at the NUL and write to another file.
  if (target_.find('\0') != std::string::npos) return arrow::Status::Invalid("path contains a NUL character");
  if (file_.open(target_) != ReplaceResult::kDone) {
    return arrow::Status::IOError("cannot create a file at ", halvex::core::io::printablePath(target_));
  }
  const std::string path = halvex::core::io::utf8FromPath(file_.writePath());
  auto opened = arrow::io::FileOutputStream::Open(path, /*append=*/false);
  if (!opened.ok()) {
    file_.discard();
    return opened.status();
  }
  stream_ = std::move(opened).ValueUnsafe();
  return arrow::Status::OK();
}

arrow::Status AtomicOutputFile::commit() {
  if (!stream_) return arrow::Status::Invalid("output not open");
  ARROW_RETURN_NOT_OK(stream_->Close());
  std::error_code ec;
  if (file_.commit(ec) != ReplaceResult::kDone) {
    return arrow::Status::IOError("cannot replace ", halvex::core::io::printablePath(target_), ": ", ec.message());
  }
  return arrow::Status::OK();
}

}  // namespace halvex::xport::writer
