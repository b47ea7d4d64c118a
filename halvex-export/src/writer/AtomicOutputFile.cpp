#include "writer/AtomicOutputFile.h"

#include <system_error>
#include <utility>

#include "common/TraceId.h"

namespace halvex::xport::writer {

namespace {

std::filesystem::path fromUtf8(const std::string& text) {
#if defined(__cpp_char8_t)
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
#else
  return std::filesystem::u8path(text);
#endif
}

std::string toUtf8(const std::filesystem::path& path) {
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

std::string printablePath(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '\0')
      out += "\\0";
    else
      out += c;
  }
  return out;
}

AtomicOutputFile::AtomicOutputFile(std::string target) : target_(std::move(target)) {}

AtomicOutputFile::~AtomicOutputFile() {
  if (!committed_) discard();
}

arrow::Status AtomicOutputFile::open() {
  // The file streams would cut the name at the NUL and write to another file.
  if (target_.find('\0') != std::string::npos) return arrow::Status::Invalid("path contains a NUL character");
  const std::filesystem::path target = fromUtf8(target_);
  // Same directory as the target, so the final rename never crosses file systems.
  temp_ = target.parent_path() / fromUtf8("." + toUtf8(target.filename()) + "." + halvex::core::common::generateTraceId() + ".tmp");
  auto opened = arrow::io::FileOutputStream::Open(toUtf8(temp_), /*append=*/false);
  if (!opened.ok()) {
    temp_.clear();
    return opened.status();
  }
  stream_ = std::move(opened).ValueUnsafe();
  return arrow::Status::OK();
}

arrow::Status AtomicOutputFile::commit() {
  if (!stream_) return arrow::Status::Invalid("output not open");
  ARROW_RETURN_NOT_OK(stream_->Close());
  const std::filesystem::path target = fromUtf8(target_);
  std::error_code ec;
  // A replaced file keeps its permissions, as it would when written in place.
  const auto previous = std::filesystem::status(target, ec);
  if (!ec && std::filesystem::is_regular_file(previous)) std::filesystem::permissions(temp_, previous.permissions(), ec);
  ec.clear();
  std::filesystem::rename(temp_, target, ec);
  if (ec) return arrow::Status::IOError("cannot replace ", printablePath(target_), ": ", ec.message());
  committed_ = true;
  return arrow::Status::OK();
}

void AtomicOutputFile::discard() noexcept {
  if (stream_ && !stream_->closed()) (void)stream_->Close();
  if (!temp_.empty()) {
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
  }
}

}  // namespace halvex::xport::writer
