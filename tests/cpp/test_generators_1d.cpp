// One-dimensional generators: 1DxT, 1DxF, 1DxP.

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
#include "PayloadTestUtil.h"
#include "common/Header.h"
#include "registry/GeneratorRegistry.h"
#include "schema/trie1d/1DxF.h"
#include "schema/trie1d/1DxP.h"
#include "schema/trie1d/1DxT.h"

using ::halvex::core::serdes::makeZeroNode;

using halvex::core::common::ConfigWire;
using halvex::core::common::parseHeader;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

using Generate1D = std::vector<uint8_t> (*)(const QuenArray&, bool);

// Everything that tells the three configurations apart.
template <class RootT>
struct Config1D {
  using Root = RootT;
  const char* name;
  // The byte expected in the header; the registry's factory takes the same value.
  ConfigWire wire;
  Generate1D generate;
  // Key encoder handed to the brute-force count, which works out the expected paths without
  // reading the generated trie.
  bruteforce::KeyEncoder encode;
  // Key bits taken by each level, root first. They add up to the key length: 8 + 5 = 13, 8 + 8 =
  // 16, 8 + 6 + 6 = 20.
  std::vector<int> widths;
  // Builds the trie without serializing it. The special counts and the trie size come back through
  // the two reference parameters, which a finished buffer would not show as directly.
  std::unique_ptr<Root> (*fill)(SpecialValueCounts&, uint64_t&, const QuenArray&, bool);
};

const Config1D<TrieNode13> k1DxT{"1DxT", ConfigWire::Config_1D_Tiny, generate_1DxT, encode_key_13b, {8, 5},
                                 execCreateAndInsert_TrieNode13};
const Config1D<TrieNode16> k1DxF{"1DxF", ConfigWire::Config_1D_Fast, generate_1DxF, encode_key_16b, {8, 8},
                                 execCreateAndInsert_TrieNode16};
// The only one of the three with a middle level, so each value has three path entries: key 245760
// is 60 * 4096, which gives 60, then 60/0, then 60/0/0.
const Config1D<TrieNode20> k1DxP{"1DxP", ConfigWire::Config_1D_Precise, generate_1DxP, encode_key_20b, {8, 6, 6},
                                 execCreateAndInsert_TrieNode20};

// Generates, reads back and compares with the brute-force reference: every path count, the header's
// configuration byte, payload length and special counts (zeros by sign).
template <class Cfg, class T>
void expectRoundTrip(const Cfg& cfg, const std::vector<T>& column, bool default_mode) {
  SCOPED_TRACE(std::string(cfg.name) + (default_mode ? " default_mode" : " plain"));
  const auto buffer = cfg.generate(bruteforce::view(column), default_mode);
  const auto header = parseHeader(buffer);
  EXPECT_EQ(header.config, cfg.wire);
  EXPECT_EQ(header.trie_count, 0u);
  // payload_length leaves out the 49 bytes in front of the payload, so a truncated buffer or
  // trailing bytes fail here.
  EXPECT_EQ(buffer.size(), 49 + header.payload_length);

  // The reference counts doubles, so columns of every element type are widened first and share one
  // counting routine.
  const auto ref = bruteforce::count1D(bruteforce::asDoubles(column), cfg.encode, cfg.widths, default_mode);
  bruteforce::expectSpecials(header, ref.specials);
  auto root = bruteforce::readTrie<typename Cfg::Root>(buffer);
  // Fatal, because the root is dereferenced next.
  ASSERT_NE(root, nullptr);
  const auto flat = bruteforce::flatten(*root);
  // The streamed front() is evaluated only when the check fails, which is when faults has an
  // element; on success the vector is empty and is not touched.
  EXPECT_TRUE(flat.faults.empty()) << flat.faults.front();
  EXPECT_EQ(flat.paths, ref.paths);
}

template <class T>
void expectRoundTripAll(const std::vector<T>& column) {
  // The mode changes the keys: 0.75 has the 1DxT key 3328 with default_mode and 3264 without, so
  // each mode needs its own comparison.
  for (bool mode : {true, false}) {
    expectRoundTrip(k1DxT, column, mode);
    expectRoundTrip(k1DxF, column, mode);
    expectRoundTrip(k1DxP, column, mode);
  }
}

}  // namespace

TEST(Generators1D, RoundTripFloat64) { expectRoundTripAll(bruteforce::sampleColumn<double>(3000, 1)); }
TEST(Generators1D, RoundTripFloat32) { expectRoundTripAll(bruteforce::sampleColumn<float>(3000, 2)); }
TEST(Generators1D, RoundTripInt32) { expectRoundTripAll(bruteforce::sampleColumn<int32_t>(3000, 3)); }
TEST(Generators1D, RoundTripInt64) { expectRoundTripAll(bruteforce::sampleColumn<int64_t>(3000, 4)); }

// Zeros by sign, infinities by sign and NaN only reach the header; the trie stays the bare root.
TEST(Generators1D, SpecialValuesOnlyLeaveTheBareRoot) {
  // The counts differ between the signs, one against two zeros and one against three infinities,
  // so swapped counters are noticed. Both NaN signs go into the single NaN count.
  const std::vector<double> doubles{0.0, -0.0, -0.0, kInf, -kInf, -kInf, -kInf, kNaN, -kNaN};
  // Narrowing to float keeps signed zeros, infinities and NaN, so both columns share the same
  // expected counts.
  const std::vector<float> floats(doubles.begin(), doubles.end());
  const std::vector<int64_t> zeros{0, 0};
  for (const QuenArray& column : {bruteforce::view(doubles), bruteforce::view(floats)}) {
    const auto header = parseHeader(generate_1DxP(column, true));
    EXPECT_EQ(header.pos_zero_count, 1u);
    EXPECT_EQ(header.neg_zero_count, 2u);
    EXPECT_EQ(header.pos_inf_count, 1u);
    EXPECT_EQ(header.neg_inf_count, 3u);
    EXPECT_EQ(header.nan_count, 2u);
  }
  const auto buffer = generate_1DxT(bruteforce::view(zeros), true);
  EXPECT_EQ(parseHeader(buffer).pos_zero_count, 2u);  // an integer 0 is a positive zero
  EXPECT_EQ(parseHeader(buffer).neg_zero_count, 0u);
  auto root = bruteforce::readTrie<TrieNode13>(buffer);
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(bruteforce::flatten(*root).paths.empty());
}

// Worked examples: root slot and lower slots of each path, and the trie size after the fill.
TEST(Generators1D, WorkedExamples) {
  using bruteforce::PathCounts;
  // A path is the key cut into its level widths. For 0.001 the 1DxT key is 2832 = 88 * 32 + 16,
  // giving 88/16, and the 1DxP key is 362545 = 88 * 4096 + 32 * 64 + 49, giving 88/32/49.
  const struct {
    const char* config;
    std::vector<double> values;
    bool default_mode;
    // Every prefix of a path has its own entry, counting all values below it. Two 1DxP values that
    // differ only in the last level give 2 at the root slot, 2 at the middle slot and 1 at each
    // leaf slot.
    PathCounts paths;
    // 3104 for the root alone, plus the nodes created: 128 for a 1DxT leaf, 1024 for a 1DxF leaf,
    // and 776 + 256 for a 1DxP middle node with its leaf. Values that share nodes add nothing.
    uint64_t trie_size;
  } cases[] = {
      {"1DxT", {}, true, {}, 3104},
      {"1DxF", {}, true, {}, 3104},
      {"1DxP", {}, true, {}, 3104},
      {"1DxT", {0.0, -0.0, kInf, kNaN}, true, {}, 3104},
      // 1.0: keys 1920, 15360, 245760, all in root slot 60.
      {"1DxT", {1.0}, true, {{{60}, 1}, {{60, 0}, 1}}, 3104 + 128},
      {"1DxF", {1.0}, true, {{{60}, 1}, {{60, 0}, 1}}, 3104 + 1024},
      {"1DxP", {1.0}, true, {{{60}, 1}, {{60, 0}, 1}, {{60, 0, 0}, 1}}, 3104 + 776 + 256},
      // Equal values share the path; only the first creates nodes.
      {"1DxT", {1.0, 1.0}, true, {{{60}, 2}, {{60, 0}, 2}}, 3104 + 128},
      {"1DxP", {1.0, 1.0}, true, {{{60}, 2}, {{60, 0}, 2}, {{60, 0, 0}, 2}}, 3104 + 776 + 256},
      // -2.5: keys 5280, 42240, 675840 (slot 165).
      {"1DxT", {-2.5}, true, {{{165}, 1}, {{165, 0}, 1}}, 3104 + 128},
      {"1DxP", {-2.5}, true, {{{165}, 1}, {{165, 0}, 1}, {{165, 0, 0}, 1}}, 3104 + 776 + 256},
      // 0.001: keys 2832 (88/16), 22659 (88/131), 362545 (88/32/49).
      {"1DxT", {0.001}, true, {{{88}, 1}, {{88, 16}, 1}}, 3104 + 128},
      {"1DxF", {0.001}, true, {{{88}, 1}, {{88, 131}, 1}}, 3104 + 1024},
      {"1DxP", {0.001}, true, {{{88}, 1}, {{88, 32}, 1}, {{88, 32, 49}, 1}}, 3104 + 776 + 256},
      // 0.75 and 0.5 with and without default_mode: 3328 / 3264 and 3968 / 3200.
      {"1DxT", {0.75, 0.5}, true, {{{104}, 1}, {{104, 0}, 1}, {{124}, 1}, {{124, 0}, 1}}, 3104 + 2 * 128},
      {"1DxT", {0.75, 0.5}, false, {{{102}, 1}, {{102, 0}, 1}, {{100}, 1}, {{100, 0}, 1}}, 3104 + 2 * 128},
      // 1.0 and 1.5 (keys 245760, 163840) take two root slots; 1.0 and 1 + 2^-19 (key 245761) share the
      // level-1 slot and the leaf.
      {"1DxP", {1.0, 1.5}, true, {{{60}, 1}, {{60, 0}, 1}, {{60, 0, 0}, 1}, {{40}, 1}, {{40, 0}, 1}, {{40, 0, 0}, 1}},
       3104 + 2 * (776 + 256)},
      {"1DxP", {1.0, 1.0 + std::ldexp(1.0, -19)}, true, {{{60}, 2}, {{60, 0}, 2}, {{60, 0, 0}, 1}, {{60, 0, 1}, 1}},
       3104 + 776 + 256},
      // A 1DxT leaf has 32 slots: keys 1920 and 1951 share root slot 60.
      {"1DxT", {1.0, 1.0 + std::ldexp(31.0, -12)}, true, {{{60}, 2}, {{60, 0}, 1}, {{60, 31}, 1}}, 3104 + 128},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.config) + " with " + std::to_string(c.values.size()) + " values");
    const QuenArray column = bruteforce::view(c.values);
    SpecialValueCounts counts;
    // Starts at 0 although an empty column must end at 3104: the fill accounts for the root
    // itself.
    uint64_t trie_size = 0;
    bruteforce::Flat flat;
    const std::string name = c.config;
    // The three configurations have different root types, so each name gets its own call and all
    // end in the same Flat. The trie is a temporary, freed at the end of the statement; only the
    // flattened result is kept. A name not listed here would leave flat empty.
    if (name == "1DxT") flat = bruteforce::flatten(*k1DxT.fill(counts, trie_size, column, c.default_mode));
    if (name == "1DxF") flat = bruteforce::flatten(*k1DxF.fill(counts, trie_size, column, c.default_mode));
    if (name == "1DxP") flat = bruteforce::flatten(*k1DxP.fill(counts, trie_size, column, c.default_mode));
    EXPECT_TRUE(flat.faults.empty());
    EXPECT_EQ(flat.paths, c.paths);
    EXPECT_EQ(trie_size, c.trie_size);
  }
}

// The six progress lines of a run, one trace ID throughout.
TEST(Generators1D, ProgressLines) {
  // The zero is included in the "3 values" of the messages although it adds no node, so the value
  // count and the trie size are checked independently.
  const std::vector<double> values{1.0, 0.0, 2.0};
  const struct {
    Generate1D generate;
    const char* name;
    bool default_mode;
    const char* mode_text;
    uint64_t trie_size;
  } cases[] = {
      // 1.0 and 2.0 take two root slots; 0.0 only reaches the header.
      {generate_1DxT, "1DxT", true, "true", 3104 + 2 * 128},
      {generate_1DxF, "1DxF", false, "false", 3104 + 2 * 1024},
      {generate_1DxP, "1DxP", true, "true", 3104 + 2 * (776 + 256)},
  };
  // Matches a version 4 UUID in lower case: the third group starts with 4 and the fourth with 8,
  // 9, a or b.
  const std::regex uuid("\\[traceID: ([0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12})\\]");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The pattern puts the level before the message, hence the leading "info" in the expected
    // lines.
    LogCapture capture(halvex::core::common::coreLogger(), "%l %v");
    c.generate(bruteforce::view(values), c.default_mode);
    const auto lines = capture.lines();
    // Fatal, since lines[0] is read next.
    ASSERT_EQ(lines.size(), 6u);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(lines[0], m, uuid));
    // The ID changes from run to run, so it is taken from the first line and built into all six
    // expected ones. A later line with another ID fails the comparison.
    const std::string id = m[1];
    const std::string n = c.name, size = std::to_string(c.trie_size), mode = c.mode_text;
    const std::vector<std::string> expected{
        "info [generate] [traceID: " + id + "] Generating " + n + " Trie for 3 values using default_mode " + mode + ".",
        "info [insert] [traceID: " + id + "] Filing and inserting 3 values using default_mode " + mode + " into " + n +
            " Trie.",
        "info [insert] [traceID: " + id + "] Completed filing and inserting values into " + n +
            " Trie. Final trie size: " + size + ".",
        "info [serialization] [traceID: " + id + "] Serializing " + n + " trie of size " + size + ".",
        "info [serialization] [traceID: " + id + "] Completed serializing " + n + " Trie.",
        "info [generate] [traceID: " + id + "] Completed generating " + n + " Trie.",
    };
    EXPECT_EQ(lines, expected);
  }
}

// Wrong numbers of arrays are refused before anything is logged.
TEST(Generators1D, ArrayCountMessage) {
  const std::vector<double> values{1.0};
  const QuenArray column = bruteforce::view(values);
  halvex::core::schema::trie1d::Generator1DxT tiny;
  halvex::core::schema::trie1d::Generator1DxF fast;
  halvex::core::schema::trie1d::Generator1DxP precise;
  halvex::core::api::HalvexGenerator* generators[] = {&tiny, &fast, &precise};
  // One count on each side of the accepted one: no array and two arrays.
  const std::vector<std::vector<const QuenArray*>> wrong{{}, {&column, &column}};
  for (auto* g : generators) {
    for (const auto& arrays : wrong) {
      // A fresh capture for each call, opened before it, so the check for no lines covers this
      // call alone.
      LogCapture capture;
      try {
        g->generate(arrays, true);
        ADD_FAILURE() << "no exception for " << arrays.size() << " arrays";
      } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Expected exactly 1 array for 1D generation");
      }
      EXPECT_TRUE(capture.lines().empty());
    }
    // The same generator object has just refused two calls, so this also shows that a refusal
    // leaves it usable.
    EXPECT_NO_THROW(g->generate({&column}, true));
  }
}

// An unknown element type fails in the dispatch, after the first two progress lines.
TEST(Generators1D, UnknownElementType) {
  const std::vector<double> values{1.0};
  QuenArray column = bruteforce::view(values);
  // Data and length stay valid, so the type alone causes the failure.
  column.type = static_cast<Quen_dtype>(4);
  for (Generate1D generate : {generate_1DxT, generate_1DxF, generate_1DxP}) {
    LogCapture capture;
    try {
      generate(column, true);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Unknown data type in QuenArray");
    }
    // The lines announcing generation and insertion are out before the element type is looked at;
    // neither completion line follows.
    EXPECT_EQ(capture.lines().size(), 2u);
  }
}

// The registry's generators give the bytes of the generation functions.
TEST(Generators1D, RegistryFactories) {
  const auto values = bruteforce::sampleColumn<double>(200, 9);
  const QuenArray column = bruteforce::view(values);
  const struct {
    ConfigWire wire;
    Generate1D generate;
  } cases[] = {{ConfigWire::Config_1D_Tiny, generate_1DxT},
               {ConfigWire::Config_1D_Fast, generate_1DxF},
               {ConfigWire::Config_1D_Precise, generate_1DxP}};
  for (const auto& c : cases) {
    auto generator = halvex::core::api::HalvexGeneratorFactory(c.wire);
    ASSERT_NE(generator, nullptr);
    // Two separate runs are compared byte for byte, header included, so nothing that differs
    // between runs, such as the trace ID, may enter the buffer.
    EXPECT_EQ(generator->generate({&column}, false), c.generate(column, false));
  }
}

// Large columns are counted through a flat histogram; the trie and its size must equal the per-row inserts'.
// The second column puts 255, 256, 2^16 - 1, 2^16 and 2^16 + 1 rows into single bins (20-bit keys count in
// parts of 8, 16 and 8 bits).
TEST(Generators1D, HistogramPathMatchesRowInserts) {
  // The sample rows spread over many bins, so the heavily filled bins added below are tested next
  // to sparsely filled ones.
  std::vector<double> wraps = bruteforce::sampleColumn<double>(1000, 10);
  // Equal values have equal keys, so each run of rows lands in one bin. 255 is the largest count
  // that fits 8 bits and 65535 the largest for 16; the counts just above them fail if a carry
  // between the parts is lost.
  for (const auto& [value, rows] : {std::pair{1.5, 65535}, std::pair{-3.25, 65536}, std::pair{0.7, 65537},
                                    std::pair{9.0, 255}, std::pair{-0.1, 256}})
    wraps.insert(wraps.end(), rows, value);
  for (const auto& column : {bruteforce::sampleColumn<double>(140000, 9), wraps}) {
    const QuenArray view{column.data(), static_cast<int32_t>(column.size()), Quen_dtype::Double};
    // Compares a column fill with the plain row loop for one configuration. The tag is a null
    // pointer that only carries the root type into the generic lambda and is never dereferenced.
    auto check = [&](auto fill, auto rowLoop, auto tag) {
      using Root = std::remove_pointer_t<decltype(tag)>;
      for (bool mode : {true, false}) {
        SpecialValueCounts fastCounts, rowCounts;
        uint64_t fastSize = 0;
        auto fast = fill(fastCounts, fastSize, view, mode);
        auto rows = makeZeroNode<Root>();
        // The row loop adds to an existing trie and its size, so the root's own weight has to be
        // put in first. The fill above starts from 0 and includes it by itself.
        uint64_t rowSize = Root::kWeight;
        rowLoop(column.data(), view.length, rowCounts, *rows, rowSize, mode);
        EXPECT_TRUE(payload_test::sameTrie(*fast, *rows));
        EXPECT_EQ(fastSize, rowSize);
        EXPECT_EQ(fastCounts.neg_zero_count, rowCounts.neg_zero_count);
        EXPECT_EQ(fastCounts.nan_count, rowCounts.nan_count);
      }
    };
    // The row loop takes the raw data pointer, so its instantiation must match the column's double
    // elements; the fill learns the type from the view.
    check(execCreateAndInsert_TrieNode13, insertRows_TrieNode13<double>, static_cast<TrieNode13*>(nullptr));
    check(execCreateAndInsert_TrieNode16, insertRows_TrieNode16<double>, static_cast<TrieNode16*>(nullptr));
    check(execCreateAndInsert_TrieNode20, insertRows_TrieNode20<double>, static_cast<TrieNode20*>(nullptr));
  }
}
