#pragma once
// Storing a buffer in a file, byte for byte.

#include <cstdint>
#include <string>
#include <vector>

namespace halvex::core::io {

// Creates `path` or replaces its content with every byte of `buffer`, all at once (FileReplacement.h): a
// failure leaves an existing file as it was. A path that cannot be written (missing directory, a directory,
// a NUL in the path) prints "Unable to open file for writing." on standard error and throws std::runtime_error
// with the same text; a failed write, close or rename throws std::runtime_error "Failed to write file: " + path.
void writeBufferToFile(const std::vector<uint8_t>& buffer, const std::string& path);

}  // namespace halvex::core::io
