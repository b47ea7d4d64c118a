// Bin listing: every configuration against an independent walk of the same trie, the bounds rule, refusals
// and damaged payloads.

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "BinListingOracle.h"
#include "BruteForce.h"
#include "LogCapture.h"
#include "PayloadTestUtil.h"
#include "bin-boundary/BinBoundary.h"
#include "common/Crc32.h"
#include "common/Endian.h"
#include "common/Header.h"
#include "common/KeyDecoder.h"
#include "common/ValueCodec.h"
#include "schema/trie1d/1DxF.h"
#include "schema/trie1d/1DxP.h"
#include "schema/trie1d/1DxT.h"
#include "schema/trie2d/2DxF.h"
#include "schema/trie2d/2DxP.h"
#include "schema/trie3d/3DxF.h"
#include "schema/trie3d/3DxP.h"
#include "schema/trie4d/4DxF.h"
#include "serdes/trie1d/1DxP.h"
#include "serdes/trie1d/1DxT.h"
#include "serdes/trie2d/2DxP.h"
#include "serdes/Bits.h"
#include "serdes/trie4d/4DxP.h"

using halvex::core::common::ConfigWire;
using halvex::query::bin_boundary::BinBoundary;
using halvex::query::bin_boundary::BinBoundaryResult;
using halvex::query::bin_boundary::buildValueTable;
using halvex::query::bin_boundary::lookupBin;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Header (with the given special counts) and a payload written by a root writer.
template <class Root>
std::vector<uint8_t> bufferOf(ConfigWire wire, const Root& root, void (*write)(const Root&, std::vector<uint8_t>&, bool),
                              const SpecialValueCounts& s = {}) {
  std::vector<uint8_t> out;
  halvex::core::common::writeHeader(halvex::core::common::makeHeader(wire, 0, 0, s.pos_inf_count, s.neg_inf_count,
                                                                     s.pos_zero_count, s.neg_zero_count, s.nan_count),
                                    out);
  write(root, out, true);
  // The header takes 49 bytes, so everything after it is payload. Patching has to follow the
  // payload write because the size is known only then: a buffer of 149 bytes is patched with 100.
  halvex::core::common::patchHeader(out, out.size() - 49);
  return out;
}

// Runs the listing under a stdout capture, because it prints header lines. Both the normal and the
// throwing path end the capture: GoogleTest permits one stdout capture at a time, so one left open
// would abort the next call. Exceptions pass on unchanged, which is what lets the refusal tests
// check their messages.
BinBoundaryResult listQuietly(std::vector<uint8_t> buffer) {
  ::testing::internal::CaptureStdout();
  try {
    BinBoundary listing(std::move(buffer));
    auto result = listing.generateBinBoundaries();
    ::testing::internal::GetCapturedStdout();
    return result;
  } catch (...) {
    ::testing::internal::GetCapturedStdout();
    throw;
  }
}

// One configuration under test. Both members that do work are functions, so no buffer is built
// until a test asks for it, and the expectation is worked out from the very bytes that are then
// listed. A test that compares no bins leaves `expected` null and must not call it.
struct ListingCase {
  const char* name;
  std::function<std::vector<uint8_t>()> make;
  // Expected bins, from the trie that the buffer holds (read back or hand made).
  std::function<std::vector<oracle::Bin>(const std::vector<uint8_t>&)> expected;
  // Index of the bin type in the result's variant, which is the number of dimensions minus one: 0
  // for the 1-D bins up to 3 for the 4-D ones.
  std::size_t alternative;
};

// The widths are the key bits taken by each trie level from the root down, so they add up to the
// key width: {8, 5} gives 13 bits, {8, 8} gives 16 and {8, 6, 6} gives 20. They are captured by
// value because the returned function outlives this call.
template <class Root>
std::function<std::vector<oracle::Bin>(const std::vector<uint8_t>&)> read1D(std::vector<int> widths) {
  return [widths](const std::vector<uint8_t>& buffer) {
    return oracle::bins1D(bruteforce::flatten(*bruteforce::readTrie<Root>(buffer)).paths, widths);
  };
}

template <class Root, int N>
std::vector<oracle::Bin> readND(const std::vector<uint8_t>& buffer) {
  return oracle::binsND<N>(bruteforce::flatten(*bruteforce::readTrie<Root>(buffer)).paths);
}

std::vector<double> column(uint32_t seed, std::size_t n = 3000) { return bruteforce::sampleColumn<double>(n, seed); }

// Builds a 4-D trie directly instead of from columns. The seed fixes the generator, so the same
// seed gives the same trie. The lambda tells the builder how many dimensions are regular in a root
// slot, by counting the bits of that slot's mask.
std::unique_ptr<Root4DxP> random4D(uint64_t seed) {
  std::mt19937_64 rng(seed);
  payload_test::RandomTrieOptions opt;
  opt.max_root_present = 40;
  opt.max_present = 4;
  return payload_test::randomRoot<Root4DxP>(rng, [](std::size_t s) { return popcount64(regularMask4D(s)); }, opt);
}

std::vector<uint8_t> buffer4D(uint64_t seed) {
  return bufferOf<Root4DxP>(ConfigWire::Config_4D_Precise, *random4D(seed), serialize_4DxP);
}

std::vector<oracle::Bin> expected4D(const std::vector<uint8_t>& buffer) { return readND<Root4DxP, 4>(buffer); }

const std::vector<ListingCase>& listingCases() {
  // Built once, on first use. The columns are temporaries inside each lambda; they live until the
  // end of the full return expression, so the views on them stay valid for the whole generator
  // call.
  static const std::vector<ListingCase> cases = {
      {"1DxT", [] { return generate_1DxT(bruteforce::view(column(1)), true); }, read1D<TrieNode13>({8, 5}), 0},
      {"1DxF", [] { return generate_1DxF(bruteforce::view(column(2)), true); }, read1D<TrieNode16>({8, 8}), 0},
      {"1DxP", [] { return generate_1DxP(bruteforce::view(column(3)), false); }, read1D<TrieNode20>({8, 6, 6}), 0},
      {"2DxP", [] { return generate_2DxP(bruteforce::view(column(4)), bruteforce::view(column(5)), true); },
       readND<Root2DxP, 2>, 1},
      {"3DxP",
       [] {
         return generate_3DxP(bruteforce::view(column(6)), bruteforce::view(column(7)), bruteforce::view(column(8)),
                              true);
       },
       readND<Root3DxP, 3>, 2},
      {"4DxP", [] { return buffer4D(9); }, expected4D, 3},
  };
  return cases;
}

template <class Rec>
void expectBins(const BinBoundaryResult& result, const std::vector<oracle::Bin>& expected) {
  // get_if gives null for another alternative instead of throwing, so a wrong bin type is reported
  // as a test failure. The assertion has to stop here, since the next line dereferences the
  // pointer.
  const auto* bins = std::get_if<std::vector<Rec>>(&result.bins);
  ASSERT_NE(bins, nullptr);
  EXPECT_EQ(oracle::binMismatch(*bins, expected), "");
}

void expectListing(const BinBoundaryResult& result, const std::vector<oracle::Bin>& expected,
                   std::size_t alternative) {
  // Without this check a wrong index could reach the switch unnoticed, as `default` takes whatever
  // is not 0, 1 or 2. A failed ASSERT leaves this helper but not the calling test, which goes on
  // with its other checks.
  ASSERT_EQ(result.bins.index(), alternative);
  switch (alternative) {
    case 0: expectBins<halvex::query::bin_boundary::Bin1D>(result, expected); break;
    case 1: expectBins<halvex::query::bin_boundary::Bin2D>(result, expected); break;
    case 2: expectBins<halvex::query::bin_boundary::Bin3D>(result, expected); break;
    default: expectBins<halvex::query::bin_boundary::Bin4D>(result, expected); break;
  }
}

TEST(BinListing, EveryConfigurationMatchesAnIndependentWalkOfItsTrie) {
  for (const auto& c : listingCases()) {
    SCOPED_TRACE(c.name);
    const auto buffer = c.make();
    const auto expected = c.expected(buffer);
    // An empty expectation would let an empty listing pass, so the case must hold at least one bin
    // to prove anything.
    ASSERT_FALSE(expected.empty());
    const auto header = halvex::core::common::parseHeader(buffer);
    const auto result = listQuietly(buffer);
    expectListing(result, expected, c.alternative);
    ASSERT_NE(result.special_counts, nullptr);
    EXPECT_EQ(result.special_counts->pos_inf_count, header.pos_inf_count);
    EXPECT_EQ(result.special_counts->neg_inf_count, header.neg_inf_count);
    EXPECT_EQ(result.special_counts->pos_zero_count, header.pos_zero_count);
    EXPECT_EQ(result.special_counts->neg_zero_count, header.neg_zero_count);
    EXPECT_EQ(result.special_counts->nan_count, header.nan_count);
    // Copies hand out the same records and counts.
    EXPECT_EQ(result.cloneBins()->index(), c.alternative);
    EXPECT_EQ(result.cloneSpecialValueCounts()->nan_count, header.nan_count);
  }
}

// A payload cut short anywhere before its end marker is refused as a whole; the end marker and what follows it
// are not read.
TEST(BinListing, PayloadCutShortIsRefusedNeverListedInPart) {
  // The inputs are kept small because the loop below lists the buffer once for each cut position,
  // so the work grows with the payload size times the cost of a listing. No bins are compared,
  // hence the null expectations.
  const std::vector<ListingCase> small = {
      {"1DxT", [] { return generate_1DxT(bruteforce::view(column(11, 40)), true); }, nullptr, 0},
      {"1DxF", [] { return generate_1DxF(bruteforce::view(column(12, 40)), true); }, nullptr, 0},
      {"1DxP", [] { return generate_1DxP(bruteforce::view(std::vector<double>{1.5, -2.0, 3e9}), true); }, nullptr, 0},
      {"2DxP", [] { return generate_2DxP(bruteforce::view(column(14, 30)), bruteforce::view(column(15, 30)), true); },
       nullptr, 1},
      {"3DxP",
       [] {
         return generate_3DxP(bruteforce::view(column(16, 20)), bruteforce::view(column(17, 20)),
                              bruteforce::view(column(18, 20)), true);
       },
       nullptr, 2},
      {"4DxP",
       [] {
         std::mt19937_64 rng(19);
         payload_test::RandomTrieOptions opt;
         opt.max_root_present = 6;
         opt.max_present = 2;
         auto root = payload_test::randomRoot<Root4DxP>(
             rng, [](std::size_t s) { return popcount64(regularMask4D(s)); }, opt);
         return bufferOf<Root4DxP>(ConfigWire::Config_4D_Precise, *root, serialize_4DxP);
       },
       nullptr, 3},
  };
  for (const auto& c : small) {
    SCOPED_TRACE(c.name);
    const auto buffer = c.make();
    // Starts at 49, where the header is whole and the payload empty, and stops before size - 4,
    // where just the four marker bytes are gone. The last cut tried, size - 5, lacks one byte of
    // the final record.
    for (std::size_t cut = 49; cut < buffer.size() - 4; ++cut) {
      try {
        listQuietly(payload_test::prefix(buffer, cut));
        ADD_FAILURE() << "listed a payload cut at byte " << cut << " of " << buffer.size();
      } catch (const std::runtime_error& e) {
        // rfind with position 0 can match only at the start, so this is a prefix test; the text
        // after the prefix differs with the place of the cut.
        EXPECT_EQ(std::string(e.what()).rfind("Damaged payload: ", 0), 0u) << e.what();
      }
    }
    // Without its end marker only a two-dimensional payload stands, as in the reader.
    const auto whole = listQuietly(buffer);
    // Dropping exactly four bytes leaves the records complete. The position named in the message
    // counts from the start of the buffer, header included, so it equals the size of the shortened
    // buffer.
    auto noMarker = payload_test::prefix(buffer, buffer.size() - 4);
    if (c.alternative == 1) {
      EXPECT_EQ(listQuietly(noMarker).cloneBins()->index(), whole.bins.index());
    } else {
      try {
        listQuietly(noMarker);
        ADD_FAILURE() << "listed a payload without its end marker";
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Damaged payload: Insufficient data for end marker. (end marker at byte " +
                                             std::to_string(buffer.size() - 4) + ")");
      }
    }
  }
}

// Malformed records: a width byte outside 1..32 under present slots, presence bits beyond a 32-slot node.
TEST(BinListing, MalformedRecordsAreRefused) {
  // A single regular value gives one present root slot and one level node, so the offsets below
  // can be worked out by hand. They hold for this input only: more root slots would make the count
  // block longer and move the level node.
  const auto buffer = generate_1DxT(bruteforce::view(std::vector<double>{2.0}), true);
  const std::size_t root_width = 49 + 32;  // the root's count block follows its four presence words
  // The count block is two bytes here, the width and one packed count, which puts the level node's
  // presence word at 49 + 32 + 2 = 83.
  const std::size_t level_word = root_width + 2;
  struct Case {
    std::size_t at;
    uint8_t value;
  };
  // The widths 0, 33 and 255 lie just below, just above and far above the accepted range. In the
  // last case, byte 5 of the little-endian presence word holds bits 40 to 47, so 0x01 marks slot
  // 40 in a node whose last slot is 31.
  for (const Case c : {Case{root_width, 0}, Case{root_width, 33}, Case{root_width, 255}, Case{level_word + 5, 0x01}}) {
    auto damaged = buffer;
    damaged[c.at] = c.value;
    try {
      listQuietly(damaged);
      ADD_FAILURE() << "listed with byte " << c.at << " = " << int{c.value};
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Damaged payload: ", 0), 0u) << e.what();
    }
  }
}

TEST(BinListing, PresentSlotsAreListedWithTheirCountsUnsignedAndZeroCountsRefused) {
  // Hand-made record bytes: a 1DxT root with slot 64 present, its level node with slots 0, 1 and 31 present and
  // counts 2^32 - 1, 2^31 and `first`.
  const auto make = [](uint32_t first) {
    std::vector<uint8_t> buffer;
    halvex::core::common::writeHeader(
        halvex::core::common::makeHeader(ConfigWire::Config_1D_Tiny, 0, 0, 0, 0, 0, 0, 0), buffer);
    // Four words of 64 bits cover the 256 root slots; slot 64 is the lowest bit of the second
    // word.
    payload_test::append(buffer, payload_test::presenceBytes(4, {64}));
    // The root count stays 1 although the leaf counts below add up to far more. The listing is
    // expected to report the leaf counts, so this mismatch does not show in the result.
    payload_test::append(buffer, {1, 1});  // width 1, one count of 1
    payload_test::append(buffer, payload_test::presenceBytes(1, {0, 1, 31}));
    // Counts are stored in slot order: slot 0 gets `first`, slot 1 gets 2^32 - 1 and slot 31 gets
    // 2^31. The last two would turn negative if they were read as signed 32-bit numbers.
    const uint32_t counts[] = {first, 0xFFFFFFFFu, 0x80000000u};
    // Width 32 means that each count fills four whole bytes, so no bit packing is needed and the
    // loop can write them with the low byte first.
    std::vector<uint8_t> block = {32};
    for (uint32_t c : counts)
      for (int b = 0; b < 4; ++b) block.push_back(static_cast<uint8_t>(c >> (8 * b)));
    payload_test::append(buffer, block);
    // The four-byte end marker. It has to be in place before patchHeader, because it is part of
    // the payload size.
    payload_test::append(buffer, {0xFF, 0xFF, 0xFF, 0xFF});
    halvex::core::common::patchHeader(buffer, buffer.size() - 49);
    return buffer;
  };

  const auto result = listQuietly(make(7));
  const auto& bins = std::get<0>(result.bins);
  ASSERT_EQ(bins.size(), 3u);
  const auto table = buildValueTable(13);
  // A 13-bit key is the root slot shifted over five leaf bits: 64 << 5 is 2048, so the three
  // leaves have the keys 2048, 2049 and 2079.
  const uint32_t keys[] = {64u << 5, (64u << 5) | 1u, (64u << 5) | 31u};
  const uint32_t counts[] = {7u, 0xFFFFFFFFu, 0x80000000u};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(bins[i].count, counts[i]);
    const auto b = lookupBin(decodeKey(static_cast<int>(keys[i]), 13), table);
    EXPECT_EQ(bins[i].x_min, b.first);
    EXPECT_EQ(bins[i].x_max, b.second);
  }
  // A present slot with count 0 is a record the reader refuses: no row that no input had.
  try {
    // Byte 83 in the message is where the level node starts: 49 header bytes, 32 presence bytes,
    // then the root's width byte and count byte.
    listQuietly(make(0));
    ADD_FAILURE() << "listed a present slot with count 0";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Damaged payload: Present slot with zero count in node record. (node record at byte 83)");
  }
}

TEST(BinListing, TwoDimensionalSpecialSlotsInRootSlotOrder) {
  // The rows are (NaN, 3.5), (3.5, 3.5) and (+inf, -inf). The bins come out by root slot, not by
  // row, so the second row is expected last and the third in the middle.
  const std::vector<double> x = {kNaN, 3.5, kInf};
  const std::vector<double> y = {3.5, 3.5, -kInf};
  const auto result = listQuietly(generate_2DxP(bruteforce::view(x), bruteforce::view(y), true));
  const auto& bins = std::get<1>(result.bins);
  ASSERT_EQ(bins.size(), 3u);
  const auto table = buildValueTable(12);
  // Works out the bin of 3.5 without a trie: the value is coded, the code is decoded at width 12,
  // and the bounds are looked up in the table of that width.
  const auto b35 = lookupBin(decodeKey(static_cast<int>(encode_chunk_10b(doubleToBits(3.5), true)), 12), table);
  // Slot 2 (NaN, >= 1), slot 15 (+inf, -inf), slot 18 (>= 1, >= 1).
  EXPECT_TRUE(std::isnan(bins[0].x_min) && std::isnan(bins[0].x_max));
  EXPECT_EQ(bins[0].y_min, b35.first);
  EXPECT_EQ(bins[0].y_max, b35.second);
  // A special value has no interval, so its lower and upper bound are both the value itself.
  EXPECT_EQ(bins[1].x_min, kInf);
  EXPECT_EQ(bins[1].x_max, kInf);
  EXPECT_EQ(bins[1].y_min, -kInf);
  EXPECT_EQ(bins[1].y_max, -kInf);
  EXPECT_EQ(bins[2].x_min, b35.first);
  EXPECT_EQ(bins[2].y_max, b35.second);
  for (const auto& b : bins) EXPECT_EQ(b.count, 1u);
  // For a positive value the lower bound belongs to the bin and the upper one does not.
  EXPECT_LE(b35.first, 3.5);
  EXPECT_GT(b35.second, 3.5);
}

TEST(BinListing, ThreeDimensionalCodesGoToTheirRegularDimensions) {
  // The zero in y is special, so regular codes exist for x and z alone. If codes were handed out
  // by position, the code of z would end up in y; the checks on y and z would catch that.
  const std::vector<double> x = {-0.25};
  const std::vector<double> y = {0.0};
  const std::vector<double> z = {1e6};
  const auto result = listQuietly(generate_3DxP(bruteforce::view(x), bruteforce::view(y), bruteforce::view(z), true));
  const auto& bins = std::get<2>(result.bins);
  ASSERT_EQ(bins.size(), 1u);
  EXPECT_EQ(bins[0].y_min, 0.0);
  EXPECT_EQ(bins[0].y_max, 0.0);
  // Negative bins are closed at the other end: the lower bound lies strictly below the value and
  // the upper bound may equal it.
  EXPECT_LT(bins[0].x_min, -0.25);
  EXPECT_GE(bins[0].x_max, -0.25);
  EXPECT_LE(bins[0].z_min, 1e6);
  EXPECT_GT(bins[0].z_max, 1e6);
}

TEST(BinListing, BoundsRuleAtTheEdgesOfTheTable) {
  for (int width : {12, 13, 16, 20}) {
    SCOPED_TRACE(width);
    const auto table = buildValueTable(width);
    ASSERT_EQ(table.size(), std::size_t{1} << width);
    // The last entry has no successor, so its bin runs to +inf, and +inf itself falls into that
    // bin. The first entry is negative and has no predecessor, so its bin starts at -inf.
    EXPECT_EQ(lookupBin(table.back(), table), std::make_pair(table.back(), kInf));
    EXPECT_EQ(lookupBin(table.front(), table), std::make_pair(-kInf, table.front()));
    EXPECT_EQ(lookupBin(kInf, table), std::make_pair(table.back(), kInf));
    // A NaN stops at the first entry, which is negative.
    EXPECT_EQ(lookupBin(kNaN, table), std::make_pair(table.front(), table.at(1)));
  }
  // Keys that decode to one value: the non-negative bin is empty, the negative one reaches the next smaller value.
  const auto table = buildValueTable(16);
  // Looks for equal neighbours among the non-negative entries. A non-negative bin ends at the next
  // entry, so when that entry has the same value, both bounds coincide.
  const auto dup = std::adjacent_find(table.begin(), table.end(), [](double a, double b) { return a == b && a >= 0; });
  ASSERT_NE(dup, table.end());
  EXPECT_EQ(lookupBin(*dup, table).first, lookupBin(*dup, table).second);
  const auto negative = std::adjacent_find(table.begin(), table.end(), [](double a, double b) { return a == b && a < 0; });
  // Equal negative neighbours are checked if the table has them, while the non-negative pair above
  // is required to exist.
  if (negative != table.end()) {
    const auto b = lookupBin(*negative, table);
    EXPECT_LT(b.first, b.second);
    EXPECT_EQ(b.second, *negative);
  }
}

TEST(BinListing, HeaderLinesRefusalAndEmptyBuffer) {
  // What a buffer should leave on each channel: plain lines on stdout, one log line or none, and
  // the exception text. An empty `error` means that the listing must succeed. The 48-byte buffer
  // is one byte short of a header and, unlike the empty one, logs nothing.
  struct Case {
    const char* name;
    std::vector<uint8_t> buffer;
    std::string out;
    std::string log;
    std::string error;
  };
  const std::vector<double> a = {1.0, 2.0};
  const std::vector<Case> cases = {
      {"2DxF", generate_2DxF(bruteforce::view(a), bruteforce::view(a), true), "Header Dims: 2\nHeader Config: 0x10\n",
       "Unsupported configuration: 0x10", "Unsupported BinBoundary configuration"},
      {"3DxF", generate_3DxF(bruteforce::view(a), bruteforce::view(a), bruteforce::view(a), true),
       "Header Dims: 3\nHeader Config: 0x20\n", "Unsupported configuration: 0x20",
       "Unsupported BinBoundary configuration"},
      {"4DxF",
       generate_4DxF(bruteforce::view(a), bruteforce::view(a), bruteforce::view(a), bruteforce::view(a), true),
       "Header Dims: 4\nHeader Config: 0x30\n", "Unsupported configuration: 0x30",
       "Unsupported BinBoundary configuration"},
      {"1DxP", generate_1DxP(bruteforce::view(a), true), "Header Dims: 1\nHeader Config: 0x2\n", "", ""},
      {"empty", {}, "", "Buffer is empty", "Buffer too small to contain Halvex header"},
      {"short", std::vector<uint8_t>(48, 0), "", "", "Buffer too small to contain Halvex header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log(spdlog::default_logger());
    ::testing::internal::CaptureStdout();
    std::string error;
    try {
      // Construction and listing share the try block, so a refusal counts the same whichever of
      // the two throws it.
      BinBoundary listing(c.buffer);
      listing.generateBinBoundaries();
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    // The default logger writes to standard output too; keep the plain lines.
    std::string out;
    std::istringstream lines(::testing::internal::GetCapturedStdout());
    // Log lines start with a bracket and are dropped, since LogCapture checks them separately.
    // getline strips the newline, so it is put back for the comparison.
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("[", 0) != 0) out += line + "\n";
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(log.lines(), c.log.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.log});
  }
}

TEST(BinListing, WalksFromTheDeclaredHeaderLengthAndIgnoresTrailingBytes) {
  const auto plain = generate_1DxF(bruteforce::view(column(21, 200)), true);
  // header_length 53: four extra header bytes before the CRC, the CRC recomputed over the first 49.
  std::vector<uint8_t> longer(plain.begin(), plain.begin() + 45);
  // The copy above stops at byte 45, which leaves out the old CRC. Four filler bytes then take 45
  // to 48, four zeros hold the place of the new CRC at 49 to 52, and the payload starts at 53.
  longer.insert(longer.end(), {0xAA, 0xBB, 0xCC, 0xDD, 0, 0, 0, 0});
  longer[6] = 53;
  longer.insert(longer.end(), plain.begin() + 49, plain.end());
  longer.insert(longer.end(), {1, 2, 3});
  // Must come after the header length at byte 6 is set, because that byte is covered by the CRC.
  writeU32LE(longer, 49, crc32(longer.data(), 49));
  const auto a = listQuietly(plain);
  const auto b = listQuietly(longer);
  const auto& x = std::get<0>(a.bins);
  const auto& y = std::get<0>(b.bins);
  ASSERT_EQ(x.size(), y.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    EXPECT_EQ(x[i].x_min, y[i].x_min);
    EXPECT_EQ(x[i].count, y[i].count);
  }
}

TEST(BinListing, OnlySpecialValuesListNoBins) {
  // These values are counted in the header alone, so the trie is empty and the bin list too. The
  // two zeros differ in sign and go to separate counts.
  const std::vector<double> v = {kInf, kInf, -kInf, kNaN, 0.0, -0.0};
  const auto result = listQuietly(generate_1DxT(bruteforce::view(v), true));
  EXPECT_TRUE(std::get<0>(result.bins).empty());
  EXPECT_EQ(result.special_counts->pos_inf_count, 2u);
  EXPECT_EQ(result.special_counts->neg_inf_count, 1u);
  EXPECT_EQ(result.special_counts->pos_zero_count, 1u);
  EXPECT_EQ(result.special_counts->neg_zero_count, 1u);
  EXPECT_EQ(result.special_counts->nan_count, 1u);
}

}  // namespace
