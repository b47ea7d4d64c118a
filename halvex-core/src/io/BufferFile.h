#pragma once
// Storing a buffer in a file, byte for byte, and reading it back.

#include <cstdint>
#include <string>
#include <vector>

namespace halvex::core::io {

// Creates `path` or replaces its content with every byte of `buffer`, all at once (FileReplacement.h): a
// failure leaves an existing file as it was. A path that cannot be written (missing directory, a directory,
// a NUL in the path, not UTF-8) prints "Unable to open file for writing." on standard error and throws
// std::runtime_error with the same text; a failed write, close or rename throws std::runtime_error
// "Failed to write file: " + path.
void writeBufferToFile(const std::vector<uint8_t>& buffer, const std::string& path);

enum class FileRead {
  kDone,
  kOpenFailed,  // unusable path (isUsablePath), a directory, a file of a kind not accepted, or no such file
  kSizeFailed,  // the file has no size (its end cannot be found)
  kReadFailed,  // fewer bytes than its size could be read
};

enum class AcceptedFiles {
  kAnyButDirectory,  // devices and pipes too, read up to the size their end reports
  kRegularOnly,
};

// Reads the whole file at utf8Path into `content`: its size first, then that many bytes, never more. The
// file is closed when the call returns.
FileRead readBufferFromFile(const std::string& utf8Path, AcceptedFiles accepted, std::vector<uint8_t>& content);

}  // namespace halvex::core::io
