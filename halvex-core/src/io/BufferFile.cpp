/*
 * Moves whole byte buffers to and from files. Writing delegates to replaceFileContent and turns
 * its failures into exceptions, while reading hands its refusals back as FileRead values and
 * leaves any message to the caller.
 */
#include "io/BufferFile.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "io/FileReplacement.h"
#include "io/Utf8Path.h"

namespace halvex::core::io {

void writeBufferToFile(const std::vector<uint8_t>& buffer, const std::string& path) {
  switch (replaceFileContent(path, buffer)) {
    case ReplaceResult::kOpenFailed:
      std::cerr << "Unable to open file for writing." << std::endl;
      throw std::runtime_error("Unable to open file for writing.");
    case ReplaceResult::kWriteFailed:
      throw std::runtime_error("Failed to write file: " + printablePath(path));
    case ReplaceResult::kDone:
      break;
  }
}

FileRead readBufferFromFile(const std::string& utf8Path, AcceptedFiles accepted, std::vector<uint8_t>& content) {
  if (!isUsablePath(utf8Path)) return FileRead::kOpenFailed;
  const std::filesystem::path path = pathFromUtf8(utf8Path);
  // With ec passed, a missing file does not throw here: its status is neither directory nor
  // regular, so kAnyButDirectory leaves the refusal to the stream open below.
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  // A directory opens as a stream on some systems; it is no buffer file.
  if (std::filesystem::is_directory(status)) return FileRead::kOpenFailed;
  if (accepted == AcceptedFiles::kRegularOnly && !std::filesystem::is_regular_file(status)) {
    return FileRead::kOpenFailed;
  }
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return FileRead::kOpenFailed;
  const std::streamoff size = file.tellg();
  if (size < 0) return FileRead::kSizeFailed;
  // Earlier returns leave the caller's vector untouched. From here its old content is gone, and an
  // empty file gives an empty vector and kDone.
  content.assign(static_cast<size_t>(size), 0);
  file.seekg(0, std::ios::beg);
  if (size > 0 && !file.read(reinterpret_cast<char*>(content.data()), size)) return FileRead::kReadFailed;
  return FileRead::kDone;
}

}  // namespace halvex::core::io
