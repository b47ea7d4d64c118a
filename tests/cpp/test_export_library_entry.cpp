// The C entry of the export library: the same export as exportHalvex, failures as a status and a text.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "HalvexExporter.h"
#include "library/ExportLibraryAbi.h"
#include "schema/trie1d/1DxP.h"

namespace {

using halvex::xport::ExportFormat;

// The context is the std::string given as the last argument of export_buffer. The text is taken by
// its size, so it needs no terminating NUL, and it replaces what the string held.
void keepText(void* context, const char* text, size_t size) { static_cast<std::string*>(context)->assign(text, size); }

// The process ID keeps test processes running side by side apart. Within one process the same name
// gives the same path, which the repeated tempPath("never") calls rely on.
std::string tempPath(const std::string& name) {
  return (std::filesystem::path(::testing::TempDir()) /
          ("halvex_export_entry_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

// A file that cannot be opened reads as empty, so comparing two results does not prove that either
// file exists.
std::vector<char> contentOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The format crosses the C boundary as a plain integer, so values without an enumerator can be
// passed too. The caller's text changes only if the entry calls keepText.
int32_t exportThroughEntry(const std::vector<uint8_t>& buffer, const std::string& path, ExportFormat format,
                           std::string& text) {
  const HalvexExportApi* api = halvex_export_api(HALVEX_EXPORT_ABI_VERSION);
  EXPECT_NE(api, nullptr);
  return api->export_buffer(buffer.data(), buffer.size(), path.data(), path.size(), static_cast<int32_t>(format),
                            &keepText, &text);
}

TEST(ExportLibraryEntry, RefusesAnotherTableLayout) {
  // Versions are matched exactly: both the next number and 0 get a null table.
  EXPECT_EQ(halvex_export_api(HALVEX_EXPORT_ABI_VERSION + 1), nullptr);
  EXPECT_EQ(halvex_export_api(0), nullptr);
  ASSERT_NE(halvex_export_api(HALVEX_EXPORT_ABI_VERSION), nullptr);
  EXPECT_EQ(halvex_export_api(HALVEX_EXPORT_ABI_VERSION)->abi_version, HALVEX_EXPORT_ABI_VERSION);
}

TEST(ExportLibraryEntry, WritesWhatExportHalvexWrites) {
  const std::vector<double> values = {1.0, 2.5, -3.0, 1e10, 0.0};
  const auto buffer = generate_1DxP(QuenArray{values.data(), 5, Quen_dtype::Double}, true);
  // For the cast 7, the entry must do just what the direct call does instead of refusing the
  // number itself.
  for (const auto format : {ExportFormat::ARROW, ExportFormat::CSV, static_cast<ExportFormat>(7)}) {
    const std::string direct = tempPath("direct"), entry = tempPath("entry");
    halvex::xport::exportHalvex(buffer, direct, format);
    // A marker that shows whether the callback ran: success must leave it alone.
    std::string text = "untouched";
    EXPECT_EQ(exportThroughEntry(buffer, entry, format, text), kHalvexExportOk);
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(contentOf(entry), contentOf(direct));
    // Two missing files would also compare equal, so the content must be there.
    EXPECT_FALSE(contentOf(entry).empty());
    std::filesystem::remove(direct);
    std::filesystem::remove(entry);
  }
}

TEST(ExportLibraryEntry, FailureComesBackAsRuntimeErrorWithTheExportsText) {
  const std::vector<double> values = {1.0, 2.0};
  auto damaged = generate_1DxP(QuenArray{values.data(), 2, Quen_dtype::Double}, true);
  // Flipping all bits changes the byte whatever its value was.
  damaged[0] ^= 0xff;  // magic
  const std::vector<uint8_t> empty = {};
  for (const auto& buffer : {damaged, empty}) {
    std::string thrown;
    try {
      halvex::xport::exportHalvex(buffer, tempPath("never"), ExportFormat::ARROW);
    } catch (const std::runtime_error& e) {
      thrown = e.what();
    }
    // Without a thrown text, the comparison below could pass with two empty strings.
    ASSERT_FALSE(thrown.empty());
    std::string text;
    EXPECT_EQ(exportThroughEntry(buffer, tempPath("never"), ExportFormat::ARROW, text), kHalvexExportRuntimeError);
    EXPECT_EQ(text, thrown);
    // Both calls were given this path, so neither route may leave an output file behind after a
    // failure.
    EXPECT_FALSE(std::filesystem::exists(tempPath("never")));
  }
}

TEST(ExportLibraryEntry, OutputPathIsTakenWithItsLength) {
  const std::vector<double> values = {4.0};
  const auto buffer = generate_1DxP(QuenArray{values.data(), 1, Quen_dtype::Double}, true);
  const std::string path = tempPath("exact.arrow");
  // The valid path is a prefix of this string, and the byte after it is '-', not NUL. An entry
  // that read up to the terminator would create the longer name, which the last check catches.
  const std::string longer = path + "-not-part-of-it";
  const HalvexExportApi* api = halvex_export_api(HALVEX_EXPORT_ABI_VERSION);
  std::string text;
  ASSERT_EQ(api->export_buffer(buffer.data(), buffer.size(), longer.data(), path.size(), 0, &keepText, &text),
            kHalvexExportOk)
      << text;
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(longer));
  std::filesystem::remove(path);
}

}  // namespace
