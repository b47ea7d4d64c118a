#pragma once
// Storing a buffer in a file, byte for byte.

#include <cstdint>
#include <string>
#include <vector>

namespace halvex::core::io {

// Creates or truncates `path` and writes every byte of `buffer`. A file that cannot be opened prints
// "Unable to open file for writing." on standard error and throws std::runtime_error with the same text;
// a failed write or close throws std::runtime_error "Failed to write file: " + path.
void writeBufferToFile(const std::vector<uint8_t>& buffer, const std::string& path);

}  // namespace halvex::core::io
