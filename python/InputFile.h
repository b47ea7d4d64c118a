#pragma once
// The buffer file an input path argument names, read whole, or a RuntimeError naming the path as
// printablePath shows it. A path that cannot name a file (a NUL, not UTF-8) is refused with the open text.
//
//   wholeBufferFile(path, AcceptedFiles::kRegularOnly, {"Failed to open input file: ", ...});

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/BufferFile.h"
#include "io/Utf8Path.h"

namespace halvex::python {

// The start of each message, the path follows.
struct FileTexts {
  const char* open;  // unusable path, a directory or a refused kind of file, no such file
  const char* size;  // no end to be found
  const char* read;  // shorter than its size
};

inline std::vector<uint8_t> wholeBufferFile(const std::string& path, core::io::AcceptedFiles accepted,
                                            const FileTexts& texts) {
  using core::io::FileRead;
  std::vector<uint8_t> content;
  const char* failure = texts.open;
  switch (core::io::readBufferFromFile(path, accepted, content)) {
    case FileRead::kDone: return content;
    case FileRead::kOpenFailed: break;
    case FileRead::kSizeFailed: failure = texts.size; break;
    case FileRead::kReadFailed: failure = texts.read; break;
  }
  throw std::runtime_error(failure + core::io::printablePath(path));
}

}  // namespace halvex::python
