#include "io/BufferFile.h"

#include <iostream>
#include <stdexcept>

#include "io/FileReplacement.h"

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

}  // namespace halvex::core::io
