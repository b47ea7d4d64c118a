// The source location of the log lines: every line names the file of the unit it belongs to, a line of that file
// that holds its logging statement (or the site the unit hands a shared frame), and the function as a qualified
// literal. One line of each component, the progress, size-stop and null-root lines of every generator, the error
// lines of the payload primitives and of every configuration's payload reader, and the Parquet writer's lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <arrow/api.h>

#include "BruteForce.h"
#include "LogCapture.h"
#include "HalvexExporter.h"
#include "HalvexMerge.h"
#include "MergeStrategy.h"
#include "shared/QueryLogger.h"
#include "common/Header.h"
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
#include "serdes/BooleanArray.h"
#include "serdes/Count.h"
#include "serdes/EOF.h"
#include "serdes/NodeRecord.h"
#include "serdes/NodeTypes.h"
#include "serdes/trie1d/1DxF.h"
#include "serdes/trie1d/1DxP.h"
#include "serdes/trie1d/1DxT.h"
#include "serdes/trie2d/2DxF.h"
#include "serdes/trie2d/2DxP.h"
#include "serdes/trie3d/3DxF.h"
#include "serdes/trie3d/3DxP.h"
#include "serdes/trie4d/4DxF.h"
#include "serdes/trie4d/4DxP.h"
#include "topk/TopK.h"
#include "writer/ArrowWriter.h"

namespace {

namespace c2 = halvex::core::internal::schema::trie2d;
namespace c3 = halvex::core::internal::schema::trie3d;
namespace c4 = halvex::core::internal::schema::trie4d;

using Logger = halvex::core::common::Logger;

// One log line to provoke and the site it must carry. The cases are built first and run later by
// the test, so what a case needs is owned by its run function or has static lifetime.
struct SiteCase {
  std::string what;
  // A getter and not a logger, so the logger is fetched just before the capture is attached to it.
  Logger (*logger)();
  // Has to return normally. A case whose call throws catches the exception itself with
  // EXPECT_THROW; otherwise it would end the test before the line is looked at.
  std::function<void()> run;
  const char* message;   // start of the line looked at: its first line with this text
  const char* file;      // the unit, relative to the project root
  const char* function;  // %! as written
};

// Paths logged with backslashes then compare equal to the forward-slash names in the cases.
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
// The same one-row column serves every dimension. 1.5 is a regular value, so the row goes down one
// path of a trie instead of ending among the special values.
QuenArray one() { return bruteforce::view(kOne); }

// A fill that starts at the size limit: its first row stops it.
template <class F>
std::function<void()> atLimit(F fill) {
  // fill is copied into the closure, since the lambda passed in is gone by the time the case runs.
  return [fill] {
    // Starting at the threshold triggers the stop without growing a trie to that size. Size and
    // counts are fresh locals of this call, so a stopped fill leaves nothing behind for the next
    // case.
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

// The limit is spelled out in the text, 1073741824 being 2 to the power 30, so it must stay equal
// to the number the generators log.
const char* kSizeStop = "Trie size exceeded threshold limit of 1073741824.";

// ---- Payloads ----
using Bytes = std::vector<uint8_t>;

// Paths run from the project root with forward slashes, both as the log must give them and as
// sourceLine opens them.
constexpr const char* kBooleanArrayUnit = "halvex-core/src/serdes/BooleanArray.cpp";
constexpr const char* kCountUnit = "halvex-core/src/serdes/Count.cpp";
constexpr const char* kEndMarkerUnit = "halvex-core/src/serdes/EOF.cpp";
constexpr const char* kNodeRecordUnit = "halvex-core/src/serdes/NodeRecord.cpp";
constexpr const char* kPresenceCut = "Buffer underflow when attempting to deserialize compact BooleanArray.";
// Ends before the index, since the search compares only the start of a message; kChildFailed does
// the same.
constexpr const char* kCountsCut = "Buffer underflow while trying to read new byte at index";
constexpr const char* kZeroCount = "Present slot with zero count in node record.";
constexpr const char* kMarkerCut = "Insufficient data for end marker.";
constexpr const char* kChildrenCut = "Buffer underflow when attempting to deserialize children.";
constexpr const char* kChildFailed = "Deserialization of child node failed at index";

// The first `n` bytes.
Bytes head(const Bytes& bytes, size_t n) {
  // n must not exceed the size of bytes, because the iterator range is not checked.
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

// A primitive read of `bytes` from their first byte.
template <class Read>
std::function<void()> reading(Bytes bytes, Read read) {
  // Both captures are copies, so the case keeps its own bytes. The read position starts at 0
  // because these bytes have no header in front.
  return [bytes, read] {
    size_t position = 0;
    read(bytes, position);
  };
}

// The root record of one row: its presence words, then the width byte 1 and the one value 1.
template <class Root>
constexpr size_t kRootOfOneRow = Root::kWords * 8 + 2;

// The signature shared by the root readers from 1DxF to 4DxP. deserialize_1DxT takes a bool in
// third place and so has a wrapper of its own, readPayload1DxT.
template <class Root>
using RootReader = std::unique_ptr<Root> (*)(const Bytes&, size_t&, halvex::core::serdes::PayloadFault*);

// The root reader of a configuration, from the payload's first byte.
template <class Root, RootReader<Root> Read>
void readPayload(const Bytes& buffer) {
  // Reading starts behind the header, which is not parsed here, so the damage is met by the
  // payload code and not by a header check.
  size_t position = halvex::core::common::kHeaderLength;
  Read(buffer, position, nullptr);
}

void readPayload1DxT(const Bytes& buffer) {
  size_t position = halvex::core::common::kHeaderLength;
  deserialize_1DxT(buffer, position, true);
}

// A configuration's payload reader and what it logs itself. Its buffer holds one row of 1.5s: one present root
// slot of count 1, whose path runs down every level.
struct PayloadReader {
  const char* config;
  Bytes (*generate)();
  // Bytes of the root record. The byte at root_record - 1 is its only count value, and the first
  // child starts right after it.
  size_t root_record;
  void (*read)(const Bytes& buffer);
  const char* unit;            // the configuration's own unit
  const char* function;        // its root reader
  bool checks_children;        // 1-D: it tests the position before a child and logs a child that failed
  const char* end_line;        // its own line after the end marker's, nullptr: none
};

// The end_line of 1DxP has the text that verifyEndOfFileMarker logs for a wrong marker. With a
// marker cut short that primitive logs kMarkerCut instead, so the first line with this text is the
// reader's own.
const PayloadReader kPayloadReaders[] = {
    {"1DxT", [] { return generate_1DxT(one(), true); }, kRootOfOneRow<TrieNode13>, readPayload1DxT,
     "halvex-core/src/serdes/trie1d/1DxT.cpp", "deserialize_1DxT", true, nullptr},
    {"1DxF", [] { return generate_1DxF(one(), true); }, kRootOfOneRow<TrieNode16>,
     readPayload<TrieNode16, deserialize_1DxF>, "halvex-core/src/serdes/trie1d/1DxF.cpp", "deserialize_1DxF", true,
     nullptr},
    {"1DxP", [] { return generate_1DxP(one(), true); }, kRootOfOneRow<TrieNode20>,
     readPayload<TrieNode20, deserialize_1DxP>, "halvex-core/src/serdes/trie1d/1DxP.cpp", "deserialize_1DxP", true,
     "NODE DESERIALIZATION ERROR : End marker not found at expected position."},
    {"2DxF", [] { return generate_2DxF(one(), one(), true); }, kRootOfOneRow<Root2DxF>,
     readPayload<Root2DxF, deserialize_2DxF>, "halvex-core/src/serdes/trie2d/2DxF.cpp", "deserialize_2DxF", false,
     "End of file marker not found"},
    {"2DxP", [] { return generate_2DxP(one(), one(), true); }, kRootOfOneRow<Root2DxP>,
     readPayload<Root2DxP, deserialize_2DxP>, "halvex-core/src/serdes/trie2d/2DxP.cpp", "deserialize_2DxP", false,
     "End of file marker not found"},
    {"3DxF", [] { return generate_3DxF(one(), one(), one(), true); }, kRootOfOneRow<Root3DxF>,
     readPayload<Root3DxF, deserialize_3DxF>, "halvex-core/src/serdes/trie3d/3DxF.cpp", "deserialize_3DxF", false,
     nullptr},
    {"3DxP", [] { return generate_3DxP(one(), one(), one(), true); }, kRootOfOneRow<Root3DxP>,
     readPayload<Root3DxP, deserialize_3DxP>, "halvex-core/src/serdes/trie3d/3DxP.cpp", "deserialize_3DxP", false,
     nullptr},
    {"4DxF", [] { return generate_4DxF(one(), one(), one(), one(), true); }, kRootOfOneRow<Root4DxF>,
     readPayload<Root4DxF, deserialize_4DxF>, "halvex-core/src/serdes/trie4d/4DxF.cpp", "deserialize_4DxF", false,
     nullptr},
    {"4DxP", [] { return generate_4DxP(one(), one(), one(), one(), true); }, kRootOfOneRow<Root4DxP>,
     readPayload<Root4DxP, deserialize_4DxP>, "halvex-core/src/serdes/trie4d/4DxP.cpp", "deserialize_4DxP", false,
     nullptr},
};

// Damaged payloads of every reader: the primitives' lines keep their own units, whichever reader meets the
// damage, and the lines the reader logs itself name its configuration's unit.
void addPayloadReaderCases(std::vector<SiteCase>& cases) {
  const size_t payload = halvex::core::common::kHeaderLength;
  for (const auto& r : kPayloadReaders) {
    const std::string config = r.config;
    const Bytes good = r.generate();
    // Header and root record with nothing behind them: a reader then fails at its first child.
    const Bytes root_alone = head(good, payload + r.root_record);
    Bytes zero_count = good;
    // The last byte of the root record is its one count. With one presence word the record has 8 +
    // 2 = 10 bytes and the count is byte 9 of it. The presence bit still claims the slot, which
    // contradicts the zero.
    zero_count[payload + r.root_record - 1] = 0;
    // The outer lambda binds this configuration's reader, the inner one copies the bytes as well.
    // The cases run after good and zero_count are gone, so references to them would dangle.
    auto reads = [read = r.read](Bytes bytes) { return [read, bytes] { read(bytes); }; };
    // Keeps the presence words and the width byte but drops the value, so the count block opens
    // normally and fails on its first value.
    cases.push_back({config + " root counts cut short", core, reads(head(good, payload + r.root_record - 1)),
                     kCountsCut, kCountUnit, "deserializeCounts"});
    cases.push_back({config + " zero count in the root", core, reads(zero_count), kZeroCount, kNodeRecordUnit,
                     "readNodeRecord"});
    // Cuts the last two of the marker's four bytes. The trie before it is intact, so the end check
    // is what fails.
    cases.push_back({config + " end marker cut short", core, reads(head(good, good.size() - 2)), kMarkerCut,
                     kEndMarkerUnit, "verifyEndOfFileMarker"});
    // The same damage yields two lines; this case looks for the second, logged by the reader after
    // the primitive.
    if (r.end_line)
      cases.push_back({config + " end marker, the reader's line", core, reads(head(good, good.size() - 2)),
                       r.end_line, r.unit, r.function});
    if (r.checks_children) {
      cases.push_back({config + " root record alone", core, reads(root_alone), kChildrenCut, r.unit, r.function});
      // Three bytes are fewer than the eight of a presence word: the child passes the position
      // test, fails inside its own read, and the parent reports it.
      cases.push_back({config + " first child cut short", core, reads(head(good, payload + r.root_record + 3)),
                       kChildFailed, r.unit, r.function});
    } else {
      // These readers do not test the position themselves, so the child's presence words are the
      // first read past the end and the BooleanArray unit logs it.
      cases.push_back({config + " root record alone", core, reads(root_alone), kPresenceCut, kBooleanArrayUnit,
                       "deserializeCompactBooleanArray"});
    }
  }
  // 1DxP's level-1 node (one presence word) with none of its leaves: its reader's line, then the root reader's.
  const Bytes level1_alone = head(generate_1DxP(one(), true), payload + kRootOfOneRow<TrieNode20> + 10);
  // Text and unit are those of the 1DxP case with the root record alone; the function,
  // deserialize_1DxP_l1, shows which level stopped. The extra 10 bytes are eight of presence, the
  // width and one count.
  cases.push_back({"1DxP level-1 node alone", core,
                   [level1_alone] { readPayload<TrieNode20, deserialize_1DxP>(level1_alone); }, kChildrenCut,
                   "halvex-core/src/serdes/trie1d/1DxP.cpp", "deserialize_1DxP_l1"});
}

// One row is enough, as the case that uses this table looks at the missing counts and not at the
// data. The EXPECT checks are needed because Arrow reports a failed append or finish as a Status
// instead of throwing.
std::shared_ptr<arrow::Table> oneColumnTable() {
  arrow::DoubleBuilder builder;
  EXPECT_TRUE(builder.Append(1.0).ok());
  std::shared_ptr<arrow::Array> column;
  EXPECT_TRUE(builder.Finish(&column).ok());
  return arrow::Table::Make(arrow::schema({arrow::field("x-min", arrow::float64())}), {column});
}

std::vector<SiteCase> siteCases() {
  // Static storage also lets the lambdas use &size without a capture and keeps it alive after this
  // function has returned.
  static uint64_t size = 0;  // the null-root inserts change nothing
  // The expected function names depend on how the generators nest their lambdas. A stop inside
  // nested lambdas shows one <lambda_1> for each dimension: two for 2DxPc, three for 3DxPc, four
  // for the 4D generators. A change to that nesting changes the literal here.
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
         // The fills of 3DxF and 3DxP take the root from the caller, so it starts empty here; the
         // other fills have no such parameter.
         std::unique_ptr<Root3DxF> root;
         // The stop is logged under insertRows_3D_888, the function with the row loop, and not
         // under the one called here.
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
         // The 3DxPc buffer is refused with an exception after the line is logged. EXPECT_THROW
         // catches it, so the test can go on to the captured lines.
         EXPECT_THROW(reader.read(c3::generate3DxPc(one(), one(), one(), true)), std::runtime_error);
       },
       "Unsupported trie configuration", "halvex-core/src/io/HalvexReader.cpp", "halvex::core::io::HalvexReader::read"},
      {"query", query,
       [] { EXPECT_THROW(halvex::query::topk::TopK(generate_1DxP(one(), true)).getTopK(0), std::out_of_range); },
       "Invalid k value", "halvex-query/src/topk/TopK.cpp", "halvex::query::topk::TopK::getTopK"},
      {"merge", merge,
       [] {
         const auto buffer = generate_1DxT(one(), true);
         // Merging a buffer with itself is enough, as the line looked at announces the start of
         // the merge.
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
         // The same export as in the case before, searched this time for the line of the writer
         // unit.
         halvex::xport::exportHalvex(generate_1DxP(one(), true), path, halvex::xport::ExportFormat::CSV);
         std::remove(path.c_str());
       },
       "Successfully wrote CSV", "halvex-export/src/writer/ArrowWriter.cpp", "halvex::xport::writer::saveArrowToCSV"},
      {"parquet writer, no counts", xport,
       [] {
         const auto path = tempPath("halvex_log_sites.parquet");
         // The null second argument is what brings the line about: without counts there is no
         // metadata to attach.
         halvex::xport::writer::saveArrowToParquet(oneColumnTable(), nullptr, path);
         std::remove(path.c_str());
       },
       "No special counts provided, skipping metadata.", "halvex-export/src/writer/ArrowWriter.cpp",
       "halvex::xport::writer::saveArrowToParquet"},
      {"parquet writer, open", xport,
       [] {
         // tempPath only joins names and creates nothing, so the open fails on the missing
         // folders. No file results, hence no remove.
         const auto path = tempPath("halvex_log_sites_missing/folder/out.parquet");
         EXPECT_THROW(
             halvex::xport::exportHalvex(generate_1DxP(one(), true), path, halvex::xport::ExportFormat::PARQUET),
             std::runtime_error);
       },
       "Failed to open Parquet file for writing", "halvex-export/src/writer/ArrowWriter.cpp",
       "halvex::xport::writer::saveArrowToParquet"},
      // The payload primitives, each on bytes it cannot read.
      {"presence words cut short", core,
       reading({1, 2, 3}, [](const Bytes& b, size_t& p) { deserializeCompactBooleanArray(b, p, 1); }), kPresenceCut,
       kBooleanArrayUnit, "deserializeCompactBooleanArray"},
      {"count block missing", core, reading({}, [](const Bytes& b, size_t& p) { deserializeCounts(b, p, 1); }),
       "Attempt to read beyond buffer size at initial offset check.", kCountUnit, "deserializeCounts"},
      {"count width 0", core, reading({0, 1}, [](const Bytes& b, size_t& p) { deserializeCounts(b, p, 1); }),
       "Invalid count width 0 in count block.", kCountUnit, "deserializeCounts"},
      {"count values cut short", core, reading({8, 1}, [](const Bytes& b, size_t& p) { deserializeCounts(b, p, 2); }),
       kCountsCut, kCountUnit, "deserializeCounts"},
      {"end marker cut short", core,
       reading({0xFF, 0xFF}, [](const Bytes& b, size_t& p) { verifyEndOfFileMarker(b, p); }), kMarkerCut,
       kEndMarkerUnit, "verifyEndOfFileMarker"},
      {"end marker wrong", core,
       reading({0xFF, 0xFF, 0xFF, 0}, [](const Bytes& b, size_t& p) { verifyEndOfFileMarker(b, p); }),
       "NODE DESERIALIZATION ERROR : End marker not found at expected position.", kEndMarkerUnit,
       "verifyEndOfFileMarker"},
      // A 32-slot leaf: slots 0 and 1 present with counts 2 and 0; then presence bit 40.
      {"record with a zero count", core,
       reading({3, 0, 0, 0, 0, 0, 0, 0, 2, 2},
               [](const Bytes& b, size_t& p) { halvex::core::serdes::readNodeRecord<TrieNode13Level1>(b, p); }),
       kZeroCount, kNodeRecordUnit, "readNodeRecord"},
      {"record with presence beyond its slots", core,
       reading({0, 0, 0, 0, 0, 1, 0, 0, 1, 1},
               [](const Bytes& b, size_t& p) { halvex::core::serdes::readNodeRecord<TrieNode13Level1>(b, p); }),
       "Presence bits set beyond the node's slots.", kNodeRecordUnit, "readNodeRecord"},
  };
}

}  // namespace

TEST(LogSites, EveryLineNamesItsOwnUnitStatementAndFunction) {
  auto cases = siteCases();
  addPayloadReaderCases(cases);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A captured line reads location, function and message, for example a.cpp:7|f|Root is null.
    // The code below splits at the bars, so the pattern and the splitting must change together.
    LogCapture capture(c.logger(), "%@|%!|%v");
    c.run();
    std::string line;
    for (const auto& l : capture.lines()) {
      // One past the second bar: 10 in a.cpp:7|f|Root is null. For a line without two bars find
      // gives npos, and npos + 1 wraps to 0, so the line is compared from its start.
      const auto message = l.find('|', l.find('|') + 1) + 1;
      if (l.compare(message, std::string(c.message).size(), c.message) == 0) {
        line = l;
        break;
      }
    }
    // ASSERT and not EXPECT, because the splitting below needs a line: on an empty one stoi would
    // throw. It also ends the test, so the remaining cases do not run.
    ASSERT_FALSE(line.empty()) << "no line starting with " << c.message;
    const auto bar = line.find('|');
    const std::string where = slashes(line.substr(0, bar));
    const std::string function = line.substr(bar + 1, line.find('|', bar + 1) - bar - 1);
    // The last colon, so that a colon earlier in the path stays in the file part.
    const auto colon = where.rfind(':');
    const std::string file = where.substr(0, colon);
    const int number = std::stoi(where.substr(colon + 1));
    EXPECT_EQ(file, c.file);
    EXPECT_EQ(function, c.function);
    // The logged position is looked up in the real source, so a site taken from the wrong place is
    // caught without fixed positions in the cases. A statement that spans several lines must
    // report the one with the macro name. The sources must be present under HALVEX_SOURCE_ROOT
    // when the test runs.
    const std::string statement = sourceLine(file, number);
    EXPECT_NE(statement.find("HALVEX_LOG"), std::string::npos) << file << ":" << number << ": " << statement;
  }
}
