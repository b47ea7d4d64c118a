#pragma once
// Replacing a file's content all at once: the bytes go to a new, uniquely named file beside the target, which is
// closed, checked and then renamed over the target. The temporary file never outlives a failure.

#include <cstdint>
#include <string>
#include <vector>

namespace halvex::merge {

enum class ReplaceResult {
  kDone,
  kOpenFailed,   // unusable path (empty name, NUL, directory), missing directory, no permission
  kWriteFailed,  // write, close or rename failed; the target is untouched
};

ReplaceResult replaceFileContent(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace halvex::merge
