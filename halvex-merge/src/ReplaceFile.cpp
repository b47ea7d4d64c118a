/*
 * Writes the bytes to a randomly named sibling of the target and renames it into place, so the
 * target's name is not given to a half-written file. Unusable paths are refused before anything is
 * created.
 */
#include "ReplaceFile.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "io/Utf8Path.h"

namespace halvex::merge {

namespace fs = std::filesystem;

namespace {

std::string randomSuffix() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device device;
  std::mt19937_64 rng((uint64_t{device()} << 32) ^ device());
  uint64_t bits = rng();
  std::string suffix;
  // Takes the lowest four bits first, so 0x2f starts the suffix with "f2"; 16 digits use up all 64
  // bits.
  for (int i = 0; i < 16; ++i, bits >>= 4) suffix.push_back(kHex[bits & 15]);
  return suffix;
}

}  // namespace

ReplaceResult replaceFileContent(const std::string& path, const std::vector<uint8_t>& bytes) {
  // A NUL would silently cut the name the system opens.
  if (path.find('\0') != std::string::npos) return ReplaceResult::kOpenFailed;
  const fs::path target = core::io::pathFromUtf8(path);
  std::error_code ec;
  if (target.filename().empty() || fs::is_directory(target, ec)) return ReplaceResult::kOpenFailed;

  fs::path temp;
  for (int attempt = 0; attempt < 16; ++attempt) {
    fs::path candidate = target;
    candidate += "." + randomSuffix() + ".tmp";
    // A name that exists or cannot be checked is passed over; after 16 such tries `temp` is still
    // empty and the call gives up.
    if (!fs::exists(candidate, ec) && !ec) {
      temp = candidate;
      break;
    }
  }
  if (temp.empty()) return ReplaceResult::kOpenFailed;

  std::ofstream out(temp, std::ios::binary | std::ios::trunc);
  if (!out.is_open()) return ReplaceResult::kOpenFailed;
  if (!bytes.empty()) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so a full disk may show only here; fail() has to be
  // tested afterwards.
  out.close();
  if (out.fail()) {
    fs::remove(temp, ec);
    return ReplaceResult::kWriteFailed;
  }
  // Keep the permissions of a file that is replaced.
  const fs::file_status old = fs::status(target, ec);
  if (!ec && fs::exists(old)) fs::permissions(temp, old.permissions(), ec);
  // Both names lie in one directory, so the rename needs no copy across file systems.
  fs::rename(temp, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return ReplaceResult::kWriteFailed;
  }
  return ReplaceResult::kDone;
}

}  // namespace halvex::merge
