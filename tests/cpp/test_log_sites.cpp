// The source location of the log lines: every line names the file of the unit it belongs to, a line of that file
// that holds its logging statement (or the site the unit hands a shared frame), and the function as a qualified
// literal. One line of each component, and the progress, size-stop and null-root lines of every generator.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BruteForce.h"
#include "LogCapture.h"
#include "HalvexExporter.h"
#include "HalvexMerge.h"
#include "MergeStrategy.h"
#include "shared/QueryLogger.h"
#include "core/ExportLogger.h"
#include "io/HalvexReader.h"
#include "schema/trie1d/1DxF.h"
#include "schema/trie1d/1DxP.h"
#include "schema/trie1d/1DxT.h"
#include "schema/trie2d/2DxF.h"
#include "schema/trie2d/2DxP.h"
#include "halvex-core-internal/src/schema/trie2d/2DxPc.h"
#include "schema/trie3d/3DxF.h"
#include "schema/trie3d/3DxP.h"
#include "halvex-core-internal/src/schema/trie3d/3DxPc.h"
#include "schema/trie4d/4DxF.h"
#include "schema/trie4d/4DxP.h"
#include "halvex-core-internal/src/schema/trie4d/4DxPc.h"
#include "serdes/NodeTypes.h"
#include "topk/TopK.h"

namespace {

namespace c2 = halvex::core::internal::schema::trie2d;
namespace c3 = halvex::core::internal::schema::trie3d;
namespace c4 = halvex::core::internal::schema::trie4d;

using Logger = halvex::core::common::Logger;

struct SiteCase {
  const char* what;
  Logger (*logger)();
  std::function<void()> run;
  const char* message;   // start of the line looked at: its first line with this text
  const char* file;      // the unit, relative to the project root
  const char* function;  // %! as written
};

std::string slashes(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

// Line `line` (from 1) of a source file of the project.
std::string sourceLine(const std::string& file, int line) {
  std::ifstream in(std::filesystem::path(HALVEX_SOURCE_ROOT) / file);
  std::string text;
  for (int i = 0; i < line && std::getline(in, text);) ++i;
  return in ? text : std::string();
}

const std::vector<double> kOne = {1.5};
QuenArray one() { return bruteforce::view(kOne); }

// A fill that starts at the size limit: its first row stops it.
template <class F>
std::function<void()> atLimit(F fill) {
  return [fill] {
    uint64_t size = kTrieSizeThreshold;
    auto counts = std::make_unique<SpecialValueCounts>();
    fill(size, counts);
  };
}

Logger core() { return halvex::core::common::coreLogger(); }
Logger query() { return halvex::query::shared::queryLogger(); }
Logger merge() { return halvex::merge::mergeLogger(); }
Logger xport() { return halvex::xport::core::exportLogger(); }

std::string tempPath(const char* name) {
  return (std::filesystem::path(::testing::TempDir()) / name).string();
}

const char* kSizeStop = "Trie size exceeded threshold limit of 1073741824.";

std::vector<SiteCase> siteCases() {
  static uint64_t size = 0;  // the null-root inserts change nothing
  return {
      // Progress lines: the generator's own unit and generation function.
      {"1DxT run", core, [] { generate_1DxT(one(), true); }, "[generate]", "halvex-core/src/schema/trie1d/1DxT.cpp",
       "generate_1DxT"},
      {"1DxF run", core, [] { generate_1DxF(one(), true); }, "[generate]", "halvex-core/src/schema/trie1d/1DxF.cpp",
       "generate_1DxF"},
      {"1DxP run", core, [] { generate_1DxP(one(), true); }, "[generate]", "halvex-core/src/schema/trie1d/1DxP.cpp",
       "generate_1DxP"},
      {"2DxF run", core, [] { generate_2DxF(one(), one(), true); }, "[generate]",
       "halvex-core/src/schema/trie2d/2DxF.cpp", "generate_2DxF"},
      {"2DxP run", core, [] { generate_2DxP(one(), one(), true); }, "[generate]",
       "halvex-core/src/schema/trie2d/2DxP.cpp", "generate_2DxP"},
      {"2DxPc run", core, [] { c2::generate_2d_866(one(), one(), true); }, "[generate]",
       "halvex-core-internal/src/schema/trie2d/2DxPc.cpp", "halvex::core::internal::schema::trie2d::generate_2d_866"},
      {"3DxF run", core, [] { generate_3DxF(one(), one(), one(), true); }, "[generate]",
       "halvex-core/src/schema/trie3d/3DxF.cpp", "generate_3DxF"},
      {"3DxP run", core, [] { generate_3DxP(one(), one(), one(), true); }, "[generate]",
       "halvex-core/src/schema/trie3d/3DxP.cpp", "generate_3DxP"},
      {"3DxPc run", core, [] { c3::generate3DxPc(one(), one(), one(), true); }, "[generate]",
       "halvex-core-internal/src/schema/trie3d/3DxPc.cpp", "halvex::core::internal::schema::trie3d::generate3DxPc"},
      {"4DxF run", core, [] { generate_4DxF(one(), one(), one(), one(), true); }, "[generate]",
       "halvex-core/src/schema/trie4d/4DxF.cpp", "generate_4DxF"},
      {"4DxP run", core, [] { generate_4DxP(one(), one(), one(), one(), true); }, "[generate]",
       "halvex-core/src/schema/trie4d/4DxP.cpp", "generate_4DxP"},
      {"4DxPc run", core, [] { c4::generate_4DxPc(one(), one(), one(), one(), true); }, "[generate]",
       "halvex-core-internal/src/schema/trie4d/4DxPc.cpp", "halvex::core::internal::schema::trie4d::generate_4DxPc"},
      // Size stops: the row loop's name, in the unit of the generator.
      {"2DxPc stop", core,
       atLimit([](uint64_t& s, auto& n) { c2::execCreateAndInsert_2D_20(one(), one(), s, n, true); }), kSizeStop,
       "halvex-core-internal/src/schema/trie2d/2DxPc.cpp",
       "halvex::core::internal::schema::trie2d::execCreateAndInsert_2D_20::<lambda_1>::()::<lambda_1>::operator ()"},
      {"3DxF stop", core, atLimit([](uint64_t& s, auto& n) {
         std::unique_ptr<Root3DxF> root;
         execCreateAndInsert_3D_888(root, one(), one(), one(), s, n, true);
       }),
       kSizeStop, "halvex-core/src/schema/trie3d/3DxF.cpp", "insertRows_3D_888"},
      {"3DxP stop", core, atLimit([](uint64_t& s, auto& n) {
         std::unique_ptr<Root3DxP> root;
         execCreateAndInsert_3D_3x10(root, one(), one(), one(), s, n, true);
       }),
       kSizeStop, "halvex-core/src/schema/trie3d/3DxP.cpp", "insertRows_3D_3x10"},
      {"3DxPc stop", core,
       atLimit([](uint64_t& s, auto& n) { c3::execCreateAndInsert3D5x6(one(), one(), one(), s, n, true); }), kSizeStop,
       "halvex-core-internal/src/schema/trie3d/3DxPc.cpp",
       "halvex::core::internal::schema::trie3d::execCreateAndInsert3D5x6::<lambda_1>::()::<lambda_1>::()::"
       "<lambda_1>::operator ()"},
      {"4DxF stop", core,
       atLimit([](uint64_t& s, auto& n) { execCreateAndInsert_4D_4x8(one(), one(), one(), one(), s, n, true); }),
       kSizeStop, "halvex-core/src/schema/trie4d/4DxF.cpp",
       "execCreateAndInsert_4D_4x8::<lambda_1>::()::<lambda_1>::()::<lambda_1>::()::<lambda_1>::operator ()"},
      {"4DxP stop", core,
       atLimit([](uint64_t& s, auto& n) { execCreateAndInsert_4D_4x10(one(), one(), one(), one(), s, n, true); }),
       kSizeStop, "halvex-core/src/schema/trie4d/4DxP.cpp",
       "execCreateAndInsert_4D_4x10::<lambda_1>::()::<lambda_1>::()::<lambda_1>::()::<lambda_1>::operator ()"},
      {"4DxPc stop", core,
       atLimit([](uint64_t& s, auto& n) { c4::execCreateAndInsert_4D_5x8(one(), one(), one(), one(), &s, n, true); }),
       kSizeStop, "halvex-core-internal/src/schema/trie4d/4DxPc.cpp",
       "halvex::core::internal::schema::trie4d::execCreateAndInsert_4D_5x8::<lambda_1>::()::<lambda_1>::()::"
       "<lambda_1>::()::<lambda_1>::operator ()"},
      // Null roots: the insert's name, in the unit of the generator.
      {"2DxF null root", core, [] { insertintoTLETrie_2D_88(nullptr, 0, 0, 0, &size); }, "Root is null",
       "halvex-core/src/schema/trie2d/2DxF.cpp", "insertintoTLETrie_2D_88"},
      {"2DxP null root", core, [] { insertintoTLETrie_2D_option3(nullptr, 0, 0, 0, &size); }, "Root is null",
       "halvex-core/src/schema/trie2d/2DxP.cpp", "insertintoTLETrie_2D_option3"},
      {"2DxPc null root", core, [] { c2::insertintoTLETrie_2D(nullptr, 0, 0, 0, &size); }, "Root is null",
       "halvex-core-internal/src/schema/trie2d/2DxPc.cpp",
       "halvex::core::internal::schema::trie2d::insertintoTLETrie_2D"},
      {"3DxF null root", core, [] { insertintoTrie_3D_888(nullptr, 0, 0, 0, &size); }, "Root is null",
       "halvex-core/src/schema/trie3d/3DxF.cpp", "insertintoTrie_3D_888"},
      {"3DxP null root", core, [] { insertintoTrie_3D_3x10(nullptr, 0, 0, 0, &size); }, "Root is null",
       "halvex-core/src/schema/trie3d/3DxP.cpp", "insertintoTrie_3D_3x10"},
      {"3DxPc null root", core, [] { c3::insertintoTrie3D5x6(nullptr, 0, 0, 0, &size); }, "Root is null",
       "halvex-core-internal/src/schema/trie3d/3DxPc.cpp",
       "halvex::core::internal::schema::trie3d::insertintoTrie3D5x6"},
      {"4DxF null root", core, [] { insertintoTrie_4D_4x8(nullptr, 0, 0, 0, &size); }, "Root is null",
       "halvex-core/src/schema/trie4d/4DxF.cpp", "insertintoTrie_4D_4x8"},
      {"4DxP null root", core, [] { insertintoTrie_4D_4x10(nullptr, 0, 0, 0, &size); }, "Root is null",
       "halvex-core/src/schema/trie4d/4DxP.cpp", "insertintoTrie_4D_4x10"},
      {"4DxPc null root", core, [] { c4::insertintoTrie_4D_5x8(nullptr, 0, 0, 0, &size); }, "Error: Root is null",
       "halvex-core-internal/src/schema/trie4d/4DxPc.cpp",
       "halvex::core::internal::schema::trie4d::insertintoTrie_4D_5x8"},
      // One line of each other component.
      {"reader", core,
       [] {
         halvex::core::io::HalvexReader reader;
         EXPECT_THROW(reader.read(c3::generate3DxPc(one(), one(), one(), true)), std::runtime_error);
       },
       "Unsupported trie configuration", "halvex-core/src/io/HalvexReader.cpp", "halvex::core::io::HalvexReader::read"},
      {"query", query,
       [] { EXPECT_THROW(halvex::query::topk::TopK(generate_1DxP(one(), true)).getTopK(0), std::out_of_range); },
       "Invalid k value", "halvex-query/src/topk/TopK.cpp", "halvex::query::topk::TopK::getTopK"},
      {"merge", merge,
       [] {
         const auto buffer = generate_1DxT(one(), true);
         halvex::merge::mergeHalvex(buffer, buffer);
       },
       "Starting Halvex merge", "halvex-merge/src/HalvexMerge.cpp", "halvex::merge::mergeHalvex"},
      {"export", xport,
       [] {
         const auto path = tempPath("halvex_log_sites.csv");
         halvex::xport::exportHalvex(generate_1DxP(one(), true), path, halvex::xport::ExportFormat::CSV);
         std::remove(path.c_str());
       },
       "Exported successfully", "halvex-export/src/HalvexExporter.cpp", "halvex::xport::exportHalvex"},
      {"export writer", xport,
       [] {
         const auto path = tempPath("halvex_log_sites_writer.csv");
         halvex::xport::exportHalvex(generate_1DxP(one(), true), path, halvex::xport::ExportFormat::CSV);
         std::remove(path.c_str());
       },
       "Successfully wrote CSV", "halvex-export/src/writer/ArrowWriter.cpp", "halvex::xport::writer::saveArrowToCSV"},
  };
}

}  // namespace

TEST(LogSites, EveryLineNamesItsOwnUnitStatementAndFunction) {
  for (const auto& c : siteCases()) {
    SCOPED_TRACE(c.what);
    LogCapture capture(c.logger(), "%@|%!|%v");
    c.run();
    std::string line;
    for (const auto& l : capture.lines()) {
      const auto message = l.find('|', l.find('|') + 1) + 1;
      if (l.compare(message, std::string(c.message).size(), c.message) == 0) {
        line = l;
        break;
      }
    }
    ASSERT_FALSE(line.empty()) << "no line starting with " << c.message;
    const auto bar = line.find('|');
    const std::string where = slashes(line.substr(0, bar));
    const std::string function = line.substr(bar + 1, line.find('|', bar + 1) - bar - 1);
    const auto colon = where.rfind(':');
    const std::string file = where.substr(0, colon);
    const int number = std::stoi(where.substr(colon + 1));
    EXPECT_EQ(file, c.file);
    EXPECT_EQ(function, c.function);
    const std::string statement = sourceLine(file, number);
    EXPECT_NE(statement.find("HALVEX_LOG"), std::string::npos) << file << ":" << number << ": " << statement;
  }
}
