#pragma once
// File paths from UTF-8 text: every path argument is UTF-8, and std::filesystem::path made from it names the
// same file on every platform (a plain std::string would be read in the local code page on Windows).

#include <filesystem>
#include <string>

namespace halvex::core::io {

inline std::filesystem::path pathFromUtf8(const std::string& text) {
#if defined(__cpp_char8_t)
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
#else
  return std::filesystem::u8path(text);
#endif
}

}  // namespace halvex::core::io
