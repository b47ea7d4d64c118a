#pragma once
// File paths from and to UTF-8 text: every path argument is UTF-8, and std::filesystem::path made from it names
// the same file on every platform (a plain std::string would be read in the local code page on Windows).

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

inline std::string utf8FromPath(const std::filesystem::path& path) {
  const auto text = path.u8string();  // std::string before C++20, std::u8string from C++20
  return std::string(text.begin(), text.end());
}

// Whether text can be opened as a path: well-formed UTF-8 (anything else names no file on Windows and
// another file elsewhere) without a NUL (the system would open the name cut there).
bool isUsablePath(const std::string& text);

// The path as text for messages: NUL shown as "\0" (the text would otherwise end there) and each byte that
// is not part of well-formed UTF-8 as "\x" and two hex digits, so that every message is UTF-8.
std::string printablePath(const std::string& path);

}  // namespace halvex::core::io
