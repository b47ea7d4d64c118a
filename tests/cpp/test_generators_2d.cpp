// Two-dimensional generators: 2DxP and 2DxF.

#include <cmath>
#include <cstdint>
#include <limits>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BruteForce.h"
#include "LogCapture.h"
#include "common/Header.h"
#include "registry/GeneratorRegistry.h"
#include "schema/trie2d/2DxF.h"
#include "schema/trie2d/2DxP.h"
#include "serdes/trie2d/2DxF.h"
#include "serdes/trie2d/2DxP.h"

using halvex::core::common::ConfigWire;
using halvex::core::common::parseHeader;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// Ceiling of the 32-bit special counters. SpecialCountersSaturate starts its counters at or just
// under this value, to tell stopping from wrapping round to 0.
constexpr uint32_t kMax32 = std::numeric_limits<uint32_t>::max();

using Generate2D = std::vector<uint8_t> (*)(const QuenArray&, const QuenArray&, bool);

// Holds what differs between the two configurations, so one helper can check both. The tries have
// different node types, which makes k2DxP and k2DxF distinct types: code that picks one of them at
// run time has to branch instead of storing them in one table.
template <class RootT>
struct Config2D {
  using Root = RootT;
  const char* name;
  // The configuration parseHeader must report for a buffer made by generate.
  ConfigWire wire;
  Generate2D generate;
  // Non-owning pointer to the reference codec. It has to belong to the same configuration as
  // generate and fill, since the expected paths are keyed by its codes.
  const bruteforce::MultiDimCodec* codec;
  // Builds the trie and stops before serialization. Counters are added to, not reset, so a caller
  // hands in a fresh record or a chosen starting point. The returned pointer owns the trie.
  std::unique_ptr<Root> (*fill)(const QuenArray&, const QuenArray&, uint64_t&, std::unique_ptr<SpecialValueCounts>&,
                                bool);
};

const Config2D<Root2DxP> k2DxP{"2DxP", ConfigWire::Config_2D_Precise, generate_2DxP, &bruteforce::kPrecise,
                               execCreateAndInsert_2D_2x10};
// The Fast reference in two dimensions is kFast2D; the three-dimensional Fast tests compare
// against kFast instead.
const Config2D<Root2DxF> k2DxF{"2DxF", ConfigWire::Config_2D_Fast, generate_2DxF, &bruteforce::kFast2D,
                               execCreateAndInsert_2D};

// Generates, reads back and compares with the brute-force reference; every zero is a positive zero.
template <class Cfg, class T1, class T2>
void expectRoundTrip(const Cfg& cfg, const std::vector<T1>& x, const std::vector<T2>& y, bool default_mode) {
  const auto buffer = cfg.generate(bruteforce::view(x), bruteforce::view(y), default_mode);
  const auto header = parseHeader(buffer);
  EXPECT_EQ(header.config, cfg.wire);
  // The header takes 49 bytes and the payload is all the rest, so a stray or missing byte at the
  // end fails here even if the trie itself reads back.
  EXPECT_EQ(buffer.size(), 49 + header.payload_length);

  // The reference sees both columns converted to double, so an int32 2 and a double 2.0 are
  // expected to give the same class and the same code.
  const auto ref = bruteforce::countND({bruteforce::asDoubles(x), bruteforce::asDoubles(y)}, *cfg.codec, default_mode);
  bruteforce::expectSpecials(header, ref.specials);
  EXPECT_EQ(header.neg_zero_count, 0u);
  auto root = bruteforce::readTrie<typename Cfg::Root>(buffer);
  // Flattening dereferences the root, so a null one must end the helper here. ASSERT macros return
  // from the enclosing function, which is why the helper has to return void.
  ASSERT_NE(root, nullptr);
  const auto flat = bruteforce::flatten(*root);
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(flat.faults.empty()) << flat.faults.front();
  EXPECT_EQ(flat.paths, ref.paths);
}

// Draws 2000 rows for one pair of element types and sends the same two columns through both
// configurations in both modes, which makes four round trips per pair.
template <class T1, class T2>
void expectRoundTripPair(uint32_t seed) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  const auto x = bruteforce::sampleColumn<T1>(2000, seed);
  // The offset keeps the two columns from repeating each other. The tests below use seeds 10 to 43
  // for x and therefore 110 to 143 for y, so no seed serves both.
  const auto y = bruteforce::sampleColumn<T2>(2000, seed + 100);
  expectRoundTrip(k2DxP, x, y, true);
  expectRoundTrip(k2DxF, x, y, true);
  expectRoundTrip(k2DxP, x, y, false);
  expectRoundTrip(k2DxF, x, y, false);
}

// Fixes the first element type and pairs it with the four second types on consecutive seeds. The
// callers start ten apart, so a call with 10 uses 10 to 13 and the next one starts at 20.
template <class T1>
void expectRoundTripRow(uint32_t seed) {
  expectRoundTripPair<T1, double>(seed);
  expectRoundTripPair<T1, float>(seed + 1);
  expectRoundTripPair<T1, int32_t>(seed + 2);
  expectRoundTripPair<T1, int64_t>(seed + 3);
}

// Runs the fill without serialization and in default mode. The root is a temporary that is
// destroyed when the return statement ends, so the Flat must stand on its own afterwards.
template <class Cfg>
bruteforce::Flat fillAndFlatten(const Cfg& cfg, const std::vector<double>& x, const std::vector<double>& y,
                                std::unique_ptr<SpecialValueCounts>& counts, uint64_t& trie_size) {
  return bruteforce::flatten(*cfg.fill(bruteforce::view(x), bruteforce::view(y), trie_size, counts, true));
}

}  // namespace

// All 16 pairs of element types, both configurations, both modes.
TEST(Generators2D, RoundTripDim1Float64) { expectRoundTripRow<double>(10); }
TEST(Generators2D, RoundTripDim1Float32) { expectRoundTripRow<float>(20); }
TEST(Generators2D, RoundTripDim1Int32) { expectRoundTripRow<int32_t>(30); }
TEST(Generators2D, RoundTripDim1Int64) { expectRoundTripRow<int64_t>(40); }

// Worked examples: root slot, what lies below it, trie size and special counts after the fill.
TEST(Generators2D, WorkedExamples) {
  using bruteforce::PathCounts;
  // Codes (Precise / Fast): 1.5 -> 640 / 226, -0.25 -> 576 / 228 (default_mode), 2.5 -> 592 / 229.
  ASSERT_EQ(encode_chunk_10b(doubleToBits(-0.25), true), 576u);
  // Both codes of -0.25 are pinned with ASSERT before they enter the keys below. A changed encoder
  // then stops the test here instead of showing up as a series of path mismatches.
  ASSERT_EQ(encode_chunk_8b(doubleToBits(-0.25), true), 228u);
  // The expected paths take this key apart again: its upper ten bits key the level below the root
  // slot and its lower ten bits the leaf. The Fast key is split the same way at eight bits.
  const uint32_t p_key = static_cast<uint32_t>(combine_chunks_10b(640, 576));
  const uint32_t f_key = combine_chunks_8b_temp(226, 228);
  const struct {
    const char* config;
    std::vector<double> x, y;
    // Row count for each path prefix, starting with the root slot. A row with two regular values
    // gives three entries: the slot, the slot with the first key, and the slot with both keys.
    PathCounts paths;
    // Includes the root, so an empty trie already weighs 776. One row with two regular values
    // gives 776 + 12416 + 4096 = 17288 for Precise and 776 + 3104 + 1024 = 4904 for Fast.
    uint64_t trie_size;
    // Positional order is positive infinity, negative infinity, positive zero, negative zero, NaN.
    SpecialValueCounts specials;
  } cases[] = {
      {"2DxP", {}, {}, {}, 776, {}},
      {"2DxF", {}, {}, {}, 776, {}},
      // (1.5, -0.25): slot 21 (classes 2 and 5), both regular.
      {"2DxP", {1.5}, {-0.25}, {{{21}, 1}, {{21, p_key >> 10}, 1}, {{21, p_key >> 10, p_key & 1023}, 1}}, 17288, {}},
      {"2DxF", {1.5}, {-0.25}, {{{21}, 1}, {{21, f_key >> 8}, 1}, {{21, f_key >> 8, f_key & 255}, 1}}, 4904, {}},
      // The same row twice shares the whole path and creates nothing new.
      {"2DxP",
       {1.5, 1.5},
       {-0.25, -0.25},
       {{{21}, 2}, {{21, p_key >> 10}, 2}, {{21, p_key >> 10, p_key & 1023}, 2}},
       17288,
       {}},
      {"2DxF",
       {1.5, 1.5},
       {-0.25, -0.25},
       {{{21}, 2}, {{21, f_key >> 8}, 2}, {{21, f_key >> 8, f_key & 255}, 2}},
       4904,
       {}},
      // (NaN, 2.5): slot 2, one level keyed by the code of 2.5, no leaf.
      {"2DxP", {kNaN}, {2.5}, {{{2}, 1}, {{2, 592}, 1}}, 776 + 12416, {0, 0, 0, 0, 1}},
      {"2DxF", {kNaN}, {2.5}, {{{2}, 1}, {{2, 229}, 1}}, 3880, {0, 0, 0, 0, 1}},
      // (2.5, +inf): slot 17, dimension 1 regular.
      {"2DxP", {2.5}, {kInf}, {{{17}, 1}, {{17, 592}, 1}}, 776 + 12416, {1, 0, 0, 0, 0}},
      // (+0, -0): slot 36, both zeros counted as positive.
      {"2DxP", {0.0}, {-0.0}, {{{36}, 1}}, 776, {0, 0, 2, 0, 0}},
      {"2DxF", {0.0}, {-0.0}, {{{36}, 1}}, 776, {0, 0, 2, 0, 0}},
      // (-inf, +inf): slot 57.
      {"2DxF", {-kInf}, {kInf}, {{{57}, 1}}, 776, {1, 1, 0, 0, 0}},
      // (NaN, NaN) counts two NaNs.
      {"2DxP", {kNaN}, {-kNaN}, {{{0}, 1}}, 776, {0, 0, 0, 0, 2}},
  };
  for (const auto& c : cases) {
    // The empty cases have no first row, so the values are read only when there is one.
    SCOPED_TRACE(std::string(c.config) + " rows " + std::to_string(c.x.size()) +
                 (c.x.empty() ? "" : " first " + std::to_string(c.x[0]) + ", " + std::to_string(c.y[0])));
    // Both are fresh for each case because the fill adds to the counters it is given.
    auto counts = std::make_unique<SpecialValueCounts>();
    uint64_t trie_size = 0;
    // The configuration is chosen by name since the two config objects have different types and
    // cannot share a table column.
    const auto flat = std::string(c.config) == "2DxP" ? fillAndFlatten(k2DxP, c.x, c.y, counts, trie_size)
                                                      : fillAndFlatten(k2DxF, c.x, c.y, counts, trie_size);
    EXPECT_TRUE(flat.faults.empty());
    EXPECT_EQ(flat.paths, c.paths);
    EXPECT_EQ(trie_size, c.trie_size);
    EXPECT_EQ(counts->pos_inf_count, c.specials.pos_inf_count);
    EXPECT_EQ(counts->neg_inf_count, c.specials.neg_inf_count);
    EXPECT_EQ(counts->pos_zero_count, c.specials.pos_zero_count);
    EXPECT_EQ(counts->neg_zero_count, 0u);
    EXPECT_EQ(counts->nan_count, c.specials.nan_count);
  }
}

// The depth under a root slot follows the classes of the row, even when no counter record is given (the
// special test then reports every value as regular).
TEST(Generators2D, DepthFollowsTheSlotClasses) {
  // The slots are 2, 17, 36, 58, 21 and 24, each being the first class times 8 plus the second.
  // Five rows have a regular value and need a node below the root; of these only (1.5, -0.25) also
  // needs a leaf, and (0, -0) ends in the root.
  const std::vector<double> x{kNaN, 2.5, 0.0, -kInf, 1.5, 0.75};
  const std::vector<double> y{2.5, kInf, -0.0, 3.0, -0.25, kNaN};
  const auto ref2DxP = bruteforce::countND({x, y}, bruteforce::kPrecise, true);
  const auto ref2DxF = bruteforce::countND({x, y}, bruteforce::kFast2D, true);
  // A null record is accepted by the fill, which then counts no specials.
  std::unique_ptr<SpecialValueCounts> none;
  uint64_t size_p = 0, size_f = 0;
  auto p = execCreateAndInsert_2D_2x10(bruteforce::view(x), bruteforce::view(y), size_p, none, true);
  auto f = execCreateAndInsert_2D(bruteforce::view(x), bruteforce::view(y), size_f, none, true);
  EXPECT_EQ(bruteforce::flatten(*p).paths, ref2DxP.paths);
  EXPECT_EQ(bruteforce::flatten(*f).paths, ref2DxF.paths);
  EXPECT_EQ(size_p, 776 + 5 * 12416 + 4096);  // one Node1024 per slot with a regular value, one leaf
  // This comes to 17320 bytes; the Precise total above is 66952.
  EXPECT_EQ(size_f, 776 + 5 * 3104 + 1024);

  // The payload readers derive the same depth from the slot, so the trie reads back unchanged.
  std::vector<uint8_t> bytes_p, bytes_f;
  // These calls write the payload alone, without the header, which is why reading starts at
  // position 0.
  serialize_2DxP(*p, bytes_p, true);
  serialize_2DxF(*f, bytes_f, true);
  size_t pos = 0;
  auto back_p = deserialize_2DxP(bytes_p, pos);
  ASSERT_NE(back_p, nullptr);
  EXPECT_EQ(pos, bytes_p.size());
  // The first reader left pos at the end of its own buffer, so it has to go back to 0 before the
  // second one starts.
  pos = 0;
  auto back_f = deserialize_2DxF(bytes_f, pos);
  ASSERT_NE(back_f, nullptr);
  EXPECT_EQ(pos, bytes_f.size());
  EXPECT_EQ(bruteforce::flatten(*back_p).paths, ref2DxP.paths);
  EXPECT_EQ(bruteforce::flatten(*back_f).paths, ref2DxF.paths);
}

// Special counters stop at 2^32 - 1 instead of wrapping, and the header carries the stopped value.
TEST(Generators2D, SpecialCountersSaturate) {
  const std::vector<double> x{kNaN, kInf, kNaN};
  const std::vector<double> y{kNaN, 0.0, 1.0};
  for (bool precise : {true, false}) {
    auto counts = std::make_unique<SpecialValueCounts>();
    // The rows hold three NaNs, one infinity and one zero. The NaN counter has room for two and
    // would wrap to 0 on the third, the infinity counter is already full, and the zero counter
    // lands exactly on the ceiling.
    counts->nan_count = kMax32 - 2;
    counts->pos_inf_count = kMax32;
    counts->pos_zero_count = kMax32 - 1;
    uint64_t trie_size = 0;
    std::vector<uint8_t> buffer;
    if (precise) {
      auto root = execCreateAndInsert_2D_2x10(bruteforce::view(x), bruteforce::view(y), trie_size, counts, true);
      buffer = buildBuffer_2DxP(*root, *counts, trie_size);
    } else {
      auto root = execCreateAndInsert_2D(bruteforce::view(x), bruteforce::view(y), trie_size, counts, true);
      buffer = buildBuffer_2DxF(*root, *counts, trie_size);
    }
    EXPECT_EQ(counts->nan_count, kMax32);  // three NaNs on top of 2^32 - 3
    EXPECT_EQ(counts->pos_inf_count, kMax32);
    EXPECT_EQ(counts->pos_zero_count, kMax32);
    const auto header = parseHeader(buffer);
    EXPECT_EQ(header.nan_count, kMax32);
    EXPECT_EQ(header.pos_inf_count, kMax32);
    EXPECT_EQ(header.pos_zero_count, kMax32);
    EXPECT_EQ(header.neg_inf_count, 0u);
  }
}

TEST(Generators2D, PreciseRefusesUnequalLengths) {
  const std::vector<double> x{1.0, 2.0, 3.0};
  const std::vector<double> y{1.0, 2.0, 3.0, 4.0};
  // Both orders are tried, so a check that notices just one of the columns being longer would
  // fail.
  for (bool dim2_longer : {true, false}) {
    LogCapture capture;
    const QuenArray a = bruteforce::view(x), b = bruteforce::view(y);
    try {
      dim2_longer ? generate_2DxP(a, b, true) : generate_2DxP(b, a, true);
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "Dimensions must be of equal length");
    }
    EXPECT_EQ(capture.lines().size(), 2u);  // progress lines 1 and 2 only; the fill logs nothing
  }
  auto counts = std::make_unique<SpecialValueCounts>();
  uint64_t trie_size = 0;
  // Called directly, the fill throws as well, so the length check belongs to it and does not
  // depend on generate.
  EXPECT_THROW(execCreateAndInsert_2D_2x10(bruteforce::view(x), bruteforce::view(y), trie_size, counts, true),
               std::invalid_argument);
  EXPECT_EQ(trie_size, 0u);  // nothing created
}

// Unequal 2DxF columns are logged once and only the rows both columns have are inserted, whichever is shorter
// (the columns are exactly sized heap vectors, so a read past the shorter one shows under AddressSanitizer).
TEST(Generators2D, FastTakesTheRowsBothColumnsHave) {
  const std::vector<double> three{1.5, kNaN, -0.0};
  const std::vector<double> five{-0.25, 2.5, 0.75, 1e10, kInf};
  const std::vector<double> five_head(five.begin(), five.begin() + 3);
  // The expected bytes come from columns of equal length, cut to the three rows both have, so this
  // reference run takes no part in the length handling under test.
  const auto expected = generate_2DxF(bruteforce::view(three), bruteforce::view(five_head), true);
  // Swapping the columns changes the trie, so each order needs its own reference: (1.5, -0.25)
  // goes to slot 21, while (-0.25, 1.5) goes to slot 5 * 8 + 2 = 42.
  const auto expected_swapped = generate_2DxF(bruteforce::view(five_head), bruteforce::view(three), true);
  for (bool dim2_longer : {true, false}) {
    SCOPED_TRACE(dim2_longer ? "dim2 longer" : "dim2 shorter");
    LogCapture capture;
    const auto buffer = dim2_longer ? generate_2DxF(bruteforce::view(three), bruteforce::view(five), true)
                                    : generate_2DxF(bruteforce::view(five), bruteforce::view(three), true);
    EXPECT_EQ(buffer, dim2_longer ? expected : expected_swapped);
    const auto lines = capture.lines();
    // The usual six progress lines and the length message, which comes third, after the generate
    // and insert lines.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[2], "Length of Dimension-1 and Dimension-2 is not equal");
    // The first line reports the lengths as passed in, 3 and 5, not the three rows that are
    // inserted.
    EXPECT_NE(lines[0].find(dim2_longer ? "for 3 values in dim1 and 5 values in dim2" : "for 5 values in dim1 and 3"),
              std::string::npos);
  }
}

TEST(Generators2D, ProgressLines) {
  const std::vector<double> x{1.5, 0.0};
  const std::vector<double> y{-0.25, 0.0};
  const struct {
    Generate2D generate;
    const char* name;
    bool default_mode;
    const char* mode_text;
    // The second row (0, 0) ends in root slot 36 and creates no node, so the sizes are those of a
    // single row with two regular values.
    uint64_t trie_size;
  } cases[] = {
      {generate_2DxP, "2DxP", true, "true", 17288},
      {generate_2DxF, "2DxF", false, "false", 4904},
  };
  // Matches a version 4 UUID: the third group starts with 4 and the fourth with 8, 9, a or b.
  const std::regex uuid("\\[traceID: ([0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12})\\]");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture capture(halvex::core::common::coreLogger(), "%l %v");
    c.generate(bruteforce::view(x), bruteforce::view(y), c.default_mode);
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 6u);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(lines[0], m, uuid));
    // The ID differs from run to run, so it is taken from the first line and put into all six
    // expected lines. That also checks that one ID is kept throughout.
    const std::string id = m[1];
    const std::string n = c.name, size = std::to_string(c.trie_size), mode = c.mode_text;
    const std::vector<std::string> expected{
        "info [generate] [traceID: " + id + "] Generating " + n +
            " Trie for 2 values in dim1 and 2 values in dim2 using default_mode " + mode + ".",
        "info [insert] [traceID: " + id + "] Filing and inserting 2 values for dim1 and 2 values for dim2 using " +
            "default_mode " + mode + " into " + n + " Trie.",
        "info [insert] [traceID: " + id + "] Completed filing and inserting into " + n + " Trie. Final trie size: " +
            size + ".",
        "info [serialization] [traceID: " + id + "] Serializing " + n + " trie of size " + size + ".",
        "info [serialization] [traceID: " + id + "] Completed serializing " + n + " Trie.",
        "info [generate] [traceID: " + id + "] Completed generating " + n + " Trie.",
    };
    EXPECT_EQ(lines, expected);
  }
}

TEST(Generators2D, ArrayCountMessage) {
  const std::vector<double> values{1.0};
  const QuenArray column = bruteforce::view(values);
  halvex::core::schema::trie2d::Generator2DxP precise;
  halvex::core::schema::trie2d::Generator2DxF fast;
  halvex::core::api::HalvexGenerator* generators[] = {&precise, &fast};
  const std::vector<std::vector<const QuenArray*>> wrong{{}, {&column}, {&column, &column, &column}};
  for (auto* g : generators) {
    for (const auto& arrays : wrong) {
      LogCapture capture;
      try {
        g->generate(arrays, true);
        ADD_FAILURE() << "no exception for " << arrays.size() << " arrays";
      } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Expected exactly 2 arrays for 2D generation");
      }
      // No line is logged, so the count is checked before the first progress message.
      EXPECT_TRUE(capture.lines().empty());
    }
    // The same column may stand for both dimensions.
    EXPECT_NO_THROW(g->generate({&column, &column}, true));
  }
}

// A null root is logged and the row dropped; positions outside a presence set are refused.
TEST(Generators2D, InsertGuards) {
  uint64_t trie_size = 0;
  {
    LogCapture capture;
    // Mask bit 1 marks a regular first dimension and bit 0 a regular second one, so 3 goes with
    // slot 21, whose classes 2 and 5 are both regular.
    insertintoTLETrie_2D_option3(nullptr, 0, 21, 3, &trie_size);
    insertintoTLETrie_2D_88(nullptr, 0, 21, 3, &trie_size);
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"Root is null in insertintoTLETrie_2D_option3.",
                                                         "Root is null in insertintoTLETrie_2D_88."}));
    EXPECT_EQ(trie_size, 0u);
  }
  auto p = makeRootNode2D<Node1024_2DxP>();
  auto f = makeRootNode2D<TrieNode16>();
  // Slots are two classes of 0 to 7, so 64 is the first one outside. The keys 1024 and 256 below
  // are likewise one past the last position of a level.
  EXPECT_THROW(insertintoTLETrie_2D_option3(p.get(), 0, 64, 0, &trie_size), std::out_of_range);
  EXPECT_THROW(insertintoTLETrie_2D_option3(p.get(), 1024, 2, 1, &trie_size), std::out_of_range);
  EXPECT_THROW(insertintoTLETrie_2D_88(f.get(), 0, 64, 0, &trie_size), std::out_of_range);
  EXPECT_THROW(insertintoTLETrie_2D_88(f.get(), 256, 16, 2, &trie_size), std::out_of_range);
  // A refused key must leave no count in the root either; slots 2 and 16 show 1, not 2, after the
  // accepted inserts that follow.
  EXPECT_TRUE(bruteforce::flatten(*p).paths.empty());
  EXPECT_TRUE(bruteforce::flatten(*f).paths.empty());
  insertintoTLETrie_2D_option3(p.get(), 1023, 2, 1, &trie_size);
  insertintoTLETrie_2D_88(f.get(), 255, 16, 2, &trie_size);
  EXPECT_EQ(bruteforce::flatten(*p).paths, (bruteforce::PathCounts{{{2}, 1}, {{2, 1023}, 1}}));
  EXPECT_EQ(bruteforce::flatten(*f).paths, (bruteforce::PathCounts{{{16}, 1}, {{16, 255}, 1}}));
  // Both inserts add to the same size. The two roots are missing from it because makeRootNode2D
  // does not touch the counter.
  EXPECT_EQ(trie_size, 12416u + 3104u);
}

TEST(Generators2D, UnknownElementType) {
  const std::vector<double> values{1.0};
  QuenArray good = bruteforce::view(values);
  QuenArray bad = good;
  // Four is outside the element types the dispatch knows. The data pointer and length stay valid,
  // so the type alone causes the failure.
  bad.type = static_cast<Quen_dtype>(4);
  for (Generate2D generate : {generate_2DxP, generate_2DxF}) {
    for (bool bad_first : {true, false}) {
      LogCapture capture;
      EXPECT_THROW(bad_first ? generate(bad, good, true) : generate(good, bad, true), std::runtime_error);
      // The generate and insert lines are out before the type is looked at, in whichever column it
      // is wrong.
      EXPECT_EQ(capture.lines().size(), 2u);
    }
  }
}

TEST(Generators2D, RegistryFactories) {
  const auto x = bruteforce::sampleColumn<float>(300, 7);
  const auto y = bruteforce::sampleColumn<int64_t>(300, 8);
  const QuenArray a = bruteforce::view(x), b = bruteforce::view(y);
  const struct {
    ConfigWire wire;
    Generate2D generate;
  } cases[] = {{ConfigWire::Config_2D_Fast, generate_2DxF}, {ConfigWire::Config_2D_Precise, generate_2DxP}};
  for (const auto& c : cases) {
    auto generator = halvex::core::api::HalvexGeneratorFactory(c.wire);
    ASSERT_NE(generator, nullptr);
    // Two separate runs must agree byte for byte, so nothing that varies per run, such as the
    // trace ID, may enter the buffer.
    EXPECT_EQ(generator->generate({&a, &b}, true), c.generate(a, b, true));
  }
}
