#include "io/BufferFile.h"

#include <fstream>
#include <iostream>
#include <stdexcept>

#include "io/Utf8Path.h"

namespace halvex::core::io {

void writeBufferToFile(const std::vector<uint8_t>& buffer, const std::string& path) {
  std::ofstream out(pathFromUtf8(path), std::ios::binary | std::ios::trunc);
  if (!out.is_open()) {
    std::cerr << "Unable to open file for writing." << std::endl;
    throw std::runtime_error("Unable to open file for writing.");
  }
  if (!buffer.empty())
    out.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
  if (!out) throw std::runtime_error("Failed to write file: " + path);
  out.close();
  if (out.fail()) throw std::runtime_error("Failed to write file: " + path);
}

}  // namespace halvex::core::io
