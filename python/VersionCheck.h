#pragma once
// Interpreter version test of the module entry; free of Python headers.

#include <cstring>

namespace halvex::python {

// True when `version` starts with `build` (for example "3.9") and the character after
// that prefix is not a decimal digit, so "3.9.18" matches "3.9" but "3.10.4" does not match "3.1".
inline bool versionMatches(const char* build, const char* version) noexcept {
  if (build == nullptr || version == nullptr) return false;
  const std::size_t n = std::strlen(build);
  if (std::strncmp(version, build, n) != 0) return false;
  const char next = version[n];
  return next < '0' || next > '9';
}

}  // namespace halvex::python
