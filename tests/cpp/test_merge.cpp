// Merge of two buffers: streaming strategies of all nine public configurations over hand-made tries, strict
// reading of damaged or truncated payloads, refused count overflow, the driver's refusals and its log lines.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TriePaths.h"

#include "HalvexMerge.h"
#include "MergeStrategy.h"
#include "common/Crc32.h"
#include "common/Endian.h"
#include "common/Header.h"
#include "serdes/trie1d/LevelIO.h"
#include "trie1d/Merge1DxF.h"
#include "trie1d/Merge1DxP.h"
#include "trie1d/Merge1DxT.h"
#include "trie2d/Merge2DxF.h"
#include "trie2d/Merge2DxP.h"
#include "trie3d/Merge3DxF.h"
#include "trie3d/Merge3DxP.h"
#include "trie4d/Merge4DxF.h"
#include "trie4d/Merge4DxP.h"

using ::halvex::core::serdes::kTrieDims;
using ::halvex::core::serdes::makeZeroNode;

namespace {

using halvex::core::common::ConfigWire;
using halvex::core::common::HalvexHeader;
using Path = std::vector<std::size_t>;

// Binds one public configuration together for the typed tests: the strategy under test, the root
// node type that builds its inputs, the wire value written to the header, and the number of values
// coded in a root slot. Strategy and root must belong to the same wire value, since bufferOf
// writes the payload from Root and the strategy reads it back.
template <class StrategyT, class RootT, ConfigWire W, std::size_t D>
struct Cfg {
  using Strategy = StrategyT;
  using Root = RootT;
  static constexpr ConfigWire kWire = W;
  static constexpr std::size_t kDims = D;  // 1: every root slot has the same depth
};

using Configs = ::testing::Types<
    Cfg<halvex::merge::dim1::Merge1DxT, TrieNode13, ConfigWire::Config_1D_Tiny, 1>,
    Cfg<halvex::merge::dim1::Merge1DxF, TrieNode16, ConfigWire::Config_1D_Fast, 1>,
    Cfg<halvex::merge::dim1::Merge1DxP, TrieNode20, ConfigWire::Config_1D_Precise, 1>,
    Cfg<halvex::merge::dim2::Merge2DxF, Root2DxF, ConfigWire::Config_2D_Fast, 2>,
    Cfg<halvex::merge::dim2::Merge2DxP, Root2DxP, ConfigWire::Config_2D_Precise, 2>,
    Cfg<halvex::merge::dim3::Merge3DxF, Root3DxF, ConfigWire::Config_3D_Fast, 3>,
    Cfg<halvex::merge::dim3::Merge3DxP, Root3DxP, ConfigWire::Config_3D_Precise, 3>,
    Cfg<halvex::merge::dim4::Merge4DxF, Root4DxF, ConfigWire::Config_4D_Fast, 4>,
    Cfg<halvex::merge::dim4::Merge4DxP, Root4DxP, ConfigWire::Config_4D_Precise, 4>>;

// A slot of an N-slot node; half the draws come from a few fixed slots so that two tries overlap.
template <std::size_t N>
std::size_t pickSlot(std::mt19937_64& rng) {
  // For N = 256 these are slots 0, 1, 128 and 255, so the first and last slots of a node are hit
  // often as well as shared between tries.
  static constexpr std::size_t kCommon[] = {0, 1, N / 2, N - 1};
  if (rng() & 1) return kCommon[rng() % 4];
  return static_cast<std::size_t>(rng() % N);
}

// Extends the path by one slot per level, each drawn from the slot range of the child node, not of
// the current one. Recursion ends at run time when levels reaches 0, and at compile time at a node
// type without children, where child_type is not touched.
template <class NodeT>
void appendLevels(std::mt19937_64& rng, Path& path, int levels) {
  if constexpr (NodeT::kHasChildren) {
    if (levels == 0) return;
    using Child = typename NodeT::child_type;
    path.push_back(pickSlot<Child::kSlots>(rng));
    appendLevels<Child>(rng, path, levels - 1);
  }
}

// A root slot: the classes of the D values, drawn from two regular and two special classes.
template <class C>
std::size_t pickRootSlot(std::mt19937_64& rng) {
  if constexpr (C::kDims == 1) {
    return pickSlot<C::Root::kSlots>(rng);
  } else {
    // The slot is a base-8 number with one class per digit, first value most significant. In two
    // dimensions, classes 2 and 4 give 2 * 8 + 4 = 20.
    static constexpr unsigned kClasses[] = {2, 5, 0, 4};
    std::size_t slot = 0;
    for (std::size_t d = 0; d < C::kDims; ++d) slot = slot * 8 + kClasses[rng() % 4];
    return slot;
  }
}

template <class C>
std::vector<Path> randomPaths(std::mt19937_64& rng, std::size_t n) {
  std::vector<Path> paths;
  for (std::size_t i = 0; i < n; ++i) {
    Path path{pickRootSlot<C>(rng)};
    // How far a path goes depends on its root slot, so the slot is drawn first and depthBelow
    // decides how many levels follow. A path may hold the root slot alone, and callers that need a
    // lower level must check its size.
    appendLevels<typename C::Root>(rng, path, halvex::merge::depthBelow<typename C::Root>(path[0]));
    paths.push_back(path);
  }
  return paths;
}

// Header counters that the tests vary. They are written as given and are not derived from the
// paths, so a buffer of 40 paths may carry a trie count of 2; what matters is that a merge adds
// them.
struct Counters {
  uint32_t trie = 0, pos_inf = 0, nan = 0;
};

// Builds the reference buffer for a list of paths: a zeroed root, each path added to it, then
// header and payload in wire form. A path listed twice counts twice, and an empty list gives a
// valid buffer with an empty trie. Comparing a merge with this output checks every byte, header
// included.
template <class C>
std::vector<uint8_t> bufferOf(const std::vector<Path>& paths, Counters counters = {}) {
  auto root = makeZeroNode<typename C::Root>();
  for (const Path& p : paths) payload_test::addPath(*root, p);
  std::vector<uint8_t> out;
  halvex::core::common::writeHeader(
      halvex::core::common::makeHeader(C::kWire, 0, counters.trie, counters.pos_inf, 0, 0, 0, counters.nan), out);
  halvex::core::serdes::writeRootPayload(*root, out, true);
  // The header goes out before the payload, so it can be completed only now, when the payload size
  // is known as the total minus the 49 header bytes.
  halvex::core::common::patchHeader(out, out.size() - 49);
  return out;
}

// Runs the strategy directly, without the driver that validates both inputs first. Errors seen
// through this helper therefore come from the strategy's own reading, and their wording differs
// from the driver's.
template <class C>
std::vector<uint8_t> strategyMerge(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  typename C::Strategy strategy;
  return strategy.merge(a, b);
}

// Keeps repeated paths, since a path present in both lists must be counted once for each. The
// first list is taken by value, so the caller's copy stays unchanged.
std::vector<Path> concat(std::vector<Path> a, const std::vector<Path>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

template <class C>
class MergeConfig : public ::testing::Test {};
TYPED_TEST_SUITE(MergeConfig, Configs);

// The merge of two tries is the trie of both path sets, byte for byte: disjoint, overlapping and empty inputs,
// both orders, a self-merge, and the grouping of three inputs.
TYPED_TEST(MergeConfig, MergedBufferIsBufferOfAllPaths) {
  using C = TypeParam;
  // A fixed seed per configuration makes each failure repeatable, while the wire value in it gives
  // the configurations different draws.
  std::mt19937_64 rng(static_cast<uint64_t>(C::kWire) + 11);
  const auto a = randomPaths<C>(rng, 40);
  const auto b = randomPaths<C>(rng, 25);
  const auto c = randomPaths<C>(rng, 3);
  const std::vector<Path> none;
  // The counters are chosen so that sums can be told apart: {2, 1, 5} and {1, 0, 7} give {3, 1,
  // 12} for trie, positive infinity and NaN, and merging the first buffer with itself gives {4, 2,
  // 10}.
  const auto bufA = bufferOf<C>(a, {2, 1, 5}), bufB = bufferOf<C>(b, {1, 0, 7}), bufC = bufferOf<C>(c);
  const auto bufNone = bufferOf<C>(none);

  EXPECT_EQ(strategyMerge<C>(bufA, bufB), bufferOf<C>(concat(a, b), {3, 1, 12}));
  EXPECT_EQ(strategyMerge<C>(bufB, bufA), bufferOf<C>(concat(a, b), {3, 1, 12}));
  EXPECT_EQ(strategyMerge<C>(bufA, bufA), bufferOf<C>(concat(a, a), {4, 2, 10}));
  EXPECT_EQ(strategyMerge<C>(bufA, bufNone), bufA);
  EXPECT_EQ(strategyMerge<C>(bufNone, bufB), bufB);
  EXPECT_EQ(strategyMerge<C>(bufNone, bufNone), bufNone);
  EXPECT_EQ(strategyMerge<C>(strategyMerge<C>(bufA, bufB), bufC), strategyMerge<C>(bufA, strategyMerge<C>(bufB, bufC)));
  // Through the driver, which validates both inputs first.
  EXPECT_EQ(halvex::merge::mergeHalvex(bufA, bufB), bufferOf<C>(concat(a, b), {3, 1, 12}));
}

// Every prefix of a payload that stops before its last record is refused, naming the buffer, whichever side it
// is on; the strategy reads nothing past the end of the shorter buffer (checked under the sanitizers).
TYPED_TEST(MergeConfig, TruncatedPayloadIsRefusedNamingTheBuffer) {
  using C = TypeParam;
  std::mt19937_64 rng(static_cast<uint64_t>(C::kWire) + 23);
  const auto whole = bufferOf<C>(randomPaths<C>(rng, 3));
  const auto other = bufferOf<C>(randomPaths<C>(rng, 2));
  const std::size_t records_end = whole.size() - 4;  // before the end marker
  // The wire value in the name keeps the configurations from sharing a file. A file left by an
  // earlier run is removed first, or the check that a refused merge writes no output would fail
  // for the wrong reason.
  const std::filesystem::path target =
      std::filesystem::path(::testing::TempDir()) / ("merge-prefix-" + std::to_string(static_cast<int>(C::kWire)));
  std::filesystem::remove(target);
  // Starting at 49 keeps the header whole, so the first prefix has no payload at all and the last
  // one lacks just the final byte of the last record. Each is tried on both sides, because the
  // buffer number is part of the message.
  for (std::size_t n = 49; n < records_end; ++n) {
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    for (int side = 1; side <= 2; ++side) {
      const std::string name = "Malformed Halvex buffer " + std::to_string(side) + " at offset ";
      try {
        (void)(side == 1 ? strategyMerge<C>(cut, other) : strategyMerge<C>(other, cut));
        ADD_FAILURE() << "prefix " << n << " on side " << side << " was merged";
      } catch (const std::runtime_error& e) {
        // rfind with position 0 tests for a prefix. The rest of the message, the offset and the
        // reason, changes with the place of the cut and is left open.
        EXPECT_EQ(std::string(e.what()).rfind(name, 0), 0u) << e.what();
      }
    }
    try {
      // The same cut through the driver is caught by its validation, hence "Invalid" and not
      // "Malformed" in the text. The output path is passed to show that a refusal leaves no file
      // behind.
      halvex::merge::mergeHalvex(other, cut, target.string());
      ADD_FAILURE() << "prefix " << n << " passed the driver";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Invalid Halvex buffer 2: ", 0), 0u) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(target)) << "prefix " << n;
  }
  // The end marker is never read: every record present is enough for the strategy.
  const std::vector<uint8_t> no_marker(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(records_end));
  EXPECT_EQ(strategyMerge<C>(no_marker, other), strategyMerge<C>(whole, other));
}

// Builds a buffer with a single path whose counts are set to value from position from of the path
// downwards. With from = 0 the root count is raised too; with path.size() - 1 only the last level
// is, and the counts above stay at 1.
template <class C>
std::vector<uint8_t> bufferWithCounts(const Path& path, std::size_t from, uint32_t value) {
  auto root = makeZeroNode<typename C::Root>();
  payload_test::addPath(*root, path);
  payload_test::setCounts(*root, path, from, value);
  std::vector<uint8_t> out;
  halvex::core::common::writeHeader(halvex::core::common::makeHeader(C::kWire, 0, 0, 0, 0, 0, 0, 0), out);
  halvex::core::serdes::writeRootPayload(*root, out, true);
  halvex::core::common::patchHeader(out, out.size() - 49);
  return out;
}

// A sum that would not fit a 32-bit count is refused instead of wrapping: in the root, in the last level alone,
// and in a header counter.
TYPED_TEST(MergeConfig, SumAbove32BitsIsRefused) {
  using C = TypeParam;
  std::mt19937_64 rng(5);
  Path path;
  // Redraws until the path has a level below the root. With a root slot alone, the first two cases
  // would be the same and the overflow in the last level would go untested.
  do path = randomPaths<C>(rng, 1)[0];
  while (path.size() < 2);
  const auto one = bufferOf<C>({path});
  // In each pair one side holds UINT32_MAX and the other adds 1. In the second pair the root sum
  // is just 1 + 1 = 2, so the overflow can be noticed only when the last level is added. The last
  // two pairs have no paths and overflow in the header counters alone.
  const std::vector<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> cases = {
      {bufferWithCounts<C>(path, 0, UINT32_MAX), one},
      {bufferWithCounts<C>(path, path.size() - 1, UINT32_MAX), one},
      {bufferOf<C>({}, {0, 0, UINT32_MAX}), bufferOf<C>({}, {0, 0, 1})},
      {bufferOf<C>({}, {UINT32_MAX, 0, 0}), bufferOf<C>({}, {1, 0, 0})},
  };
  // Each refusal names its counter.
  const std::string below = kTrieDims<typename C::Root> == 1 ? "" : " below root slot " + std::to_string(path[0]);
  // Entries stand in the order of the cases above and are read by the same index, so the two lists
  // must be changed together.
  const std::vector<std::string> names = {"root slot " + std::to_string(path[0]),
                                          std::string(kTrieDims<typename C::Root> == 1 ? "bin of key " : "bin of path "),
                                          "header counter nan_count", "header counter trie_count"};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    try {
      (void)strategyMerge<C>(cases[i].first, cases[i].second);
      ADD_FAILURE() << "merged";
    } catch (const std::runtime_error& e) {
      const std::string what = e.what(), expected = "Merged count exceeds 32 bits in " + names[i];
      // The second case names a bin by a key or path that is not spelled out here, so only the
      // start and the end of the message are compared. With one dimension below is empty and the
      // end check compares two empty strings; otherwise the message must end with the root slot.
      if (i == 1) {
        EXPECT_EQ(what.rfind(expected, 0), 0u) << what;
        EXPECT_EQ(what.substr(what.size() - below.size()), below) << what;
      } else {
        EXPECT_EQ(what, expected);
      }
    }
  }
  // The largest count itself merges with an empty side.
  EXPECT_EQ(strategyMerge<C>(cases[0].first, bufferOf<C>({})), cases[0].first);
}

// ---- Damaged records ---------------------------------------------------------------------------------------

// Damage inside a 1DxT payload of one root slot (slot 3) and its leaf (slot 7, count 2).
struct Damage {
  const char* name;
  std::size_t offset;  // from the payload start
  // Written over the payload from offset on. An empty list means that the buffer is cut at offset
  // instead.
  std::vector<uint8_t> bytes;
  const char* expected;  // start of the error text
};

TEST(MergeStrictRead, DamagedRecordIsRefusedWithItsReason) {
  using C = Cfg<halvex::merge::dim1::Merge1DxT, TrieNode13, ConfigWire::Config_1D_Tiny, 1>;
  // The root record takes 32 + 1 + 1 = 34 bytes, so the leaf record starts at buffer offset 49 +
  // 34 = 83, the place named in the leaf errors. Within the payload the leaf's width byte is at 34
  // + 8 = 42 and its count at 43. Errors give the start of the record, not the damaged byte. Leaf
  // presence byte 4 covers bits 32 to 39, so the value 1 there marks the first slot beyond the 32
  // valid ones.
  const auto good = bufferOf<C>({{3, 7}, {3, 7}});
  // Payload: root presence 32 bytes, width 1 byte, one count byte; leaf presence 8 bytes, width, one count byte.
  const std::vector<Damage> table = {
      {"root width 0", 32, {0}, "Malformed Halvex buffer 1 at offset 49: Invalid count width 0 in count block."},
      {"root width 33", 32, {33}, "Malformed Halvex buffer 1 at offset 49: Invalid count width 33 in count block."},
      {"leaf width 0", 42, {0}, "Malformed Halvex buffer 1 at offset 83: Invalid count width 0 in count block."},
      {"leaf slot past 32", 34 + 4, {1},
       "Malformed Halvex buffer 1 at offset 83: Presence bits set beyond the node's slots."},
      {"present slot count 0", 43, {0},
       "Malformed Halvex buffer 1 at offset 83: Present slot with zero count in node record."},
      {"root announces a second slot", 0, {0x18},
       "Malformed Halvex buffer 1 at offset 49: Present slot with zero count in node record."},
      {"root count block cut", 33, {},
       "Malformed Halvex buffer 1 at offset 49: Buffer underflow while trying to read new byte at index 0"},
      {"root presence cut", 20, {},
       "Malformed Halvex buffer 1 at offset 49: Buffer underflow when attempting to deserialize compact BooleanArray."},
  };
  // A root without present slots takes any width byte, as in the reader: the merge accepts what it reads.
  for (const uint8_t width : {0, 33, 255}) {
    auto empty = bufferOf<C>({});
    // Payload byte 32 is the root's width byte. The widths 0 and 33 used here are the ones refused
    // in the table when a slot is present.
    empty[49 + 32] = width;
    EXPECT_EQ(halvex::merge::mergeHalvex(good, empty), good) << "width " << int{width};
    EXPECT_EQ(halvex::merge::mergeHalvex(empty, empty), bufferOf<C>({})) << "width " << int{width};
  }
  for (const Damage& d : table) {
    // Every row starts from a fresh copy, so that damage does not add up and each message can be
    // tied to one change.
    auto bad = good;
    if (d.bytes.empty()) bad.resize(49 + d.offset);  // cut there
    for (std::size_t i = 0; i < d.bytes.size(); ++i) bad[49 + d.offset + i] = d.bytes[i];
    try {
      (void)strategyMerge<C>(bad, good);
      ADD_FAILURE() << d.name << ": merged";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), d.expected) << d.name;
    }
  }
}

// ---- Header -------------------------------------------------------------------------------------------------

// A buffer 1 with a longer header: the merged header is the 49-byte one, version and data types from buffer 1.
TEST(MergeHeader, MergedHeaderAlwaysHas49Bytes) {
  using C = Cfg<halvex::merge::dim2::Merge2DxP, Root2DxP, ConfigWire::Config_2D_Precise, 2>;
  std::mt19937_64 rng(3);
  const auto paths = randomPaths<C>(rng, 10);
  const auto plain = bufferOf<C>(paths);
  // Stops before the checksum, which takes bytes 45 to 48 of a 49-byte header and has to move to
  // the end of the longer one.
  std::vector<uint8_t> longer(plain.begin(), plain.begin() + 45);
  longer[4] = 0;     // version 0
  longer[9] = 0x5a;  // a data type byte
  // The length field at offset 6 must match the layout built below: 45 copied bytes, 4 extra ones
  // and a 4-byte checksum make 53.
  writeU16LE(longer, 6, 53);
  longer.resize(53, 0);
  for (uint8_t i = 0; i < 4; ++i) longer[45 + i] = i + 1;  // four bytes of a longer header
  // The checksum covers everything in front of it, the four extra bytes included, so it is
  // computed after all other header changes. The payload follows it unchanged.
  writeU32LE(longer, 49, crc32(longer.data(), 49));
  longer.insert(longer.end(), plain.begin() + 49, plain.end());

  const auto merged = halvex::merge::mergeHalvex(longer, plain);
  const HalvexHeader h = halvex::core::common::parseHeader(merged);
  EXPECT_EQ(h.header_length, 49);
  EXPECT_EQ(h.version, 0);
  EXPECT_EQ(h.data_types[0], 0x5a);
  auto expected = halvex::merge::mergeHalvex(plain, plain);
  // A merge of the plain buffer with itself differs from the wanted result only in these two bytes
  // and in the checksum, which is therefore recomputed over the first 45 bytes.
  expected[4] = 0;
  expected[9] = 0x5a;
  writeU32LE(expected, 45, crc32(expected.data(), 45));
  EXPECT_EQ(merged, expected);
}

// ---- Driver -------------------------------------------------------------------------------------------------

std::vector<uint8_t> withConfig(std::vector<uint8_t> buffer, uint8_t wire) {
  // Byte 8 holds the configuration and lies among the 45 bytes under the header checksum, so the
  // header is patched again after the change.
  buffer[8] = wire;
  halvex::core::common::patchHeader(buffer, buffer.size() - 49);
  return buffer;
}

TEST(MergeDriver, RefusalsNameTheBufferAtFault) {
  using P2 = Cfg<halvex::merge::dim2::Merge2DxP, Root2DxP, ConfigWire::Config_2D_Precise, 2>;
  using P3 = Cfg<halvex::merge::dim3::Merge3DxP, Root3DxP, ConfigWire::Config_3D_Precise, 3>;
  std::mt19937_64 rng(9);
  const auto b2 = bufferOf<P2>(randomPaths<P2>(rng, 5));
  const auto b3 = bufferOf<P3>(randomPaths<P3>(rng, 5));
  auto empty_trie = b2;  // header intact, payload cut inside the root record: the reader rebuilds no trie
  empty_trie.resize(49 + 4);
  // One refused pair. The exception text and the log line are worded differently for the same
  // fault, so both are kept.
  struct Row {
    const char* name;
    std::vector<uint8_t> first, second;
    std::string text, log;
  };
  const std::vector<Row> table = {
      {"configurations differ", b2, b3, "Buffer configuration mismatch: 0x11 vs 0x21",
       "Cannot merge buffers with different configurations: 0x11 vs 0x21"},
      {"compact buffer 1", withConfig(b3, 0x22), b3, "Invalid Halvex buffer 1: Unsupported Halvex format",
       "Failed to read buffer 1: Unsupported Halvex format"},
      {"short buffer 2", b2, std::vector<uint8_t>(b2.begin(), b2.begin() + 48),
       "Invalid Halvex buffer 2: Buffer too small to contain Halvex header",
       "Failed to read buffer 2: Buffer too small to contain Halvex header"},
      {"payload without trie", empty_trie, b2,
       "Invalid Halvex buffer 1: Malformed payload: Buffer underflow when attempting to deserialize compact "
       "BooleanArray. (node record at byte 49)",
       "Failed to read buffer 1: Malformed payload: Buffer underflow when attempting to deserialize compact "
       "BooleanArray. (node record at byte 49)"},
  };
  // A new capture per row keeps lines of earlier rows out, so the last line belongs to this
  // refusal. The pattern puts the level in front, which lets the check also require that it was
  // logged as an error.
  for (const Row& row : table) {
    LogCapture capture(halvex::merge::mergeLogger(), "%l %v");
    try {
      (void)halvex::merge::mergeHalvex(row.first, row.second);
      ADD_FAILURE() << row.name << ": merged";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), row.text) << row.name;
    }
    const auto lines = capture.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "error " + row.log) << row.name;
  }
}

TEST(MergeDriver, ConfigurationIndexAndStrategyFactory) {
  // The position in this array is the expected index: wire values in rising order map to 0 to 8,
  // for example 0x30 to 7. A new public configuration would shift the indexes after it.
  const uint8_t publicWires[] = {0x00, 0x01, 0x02, 0x10, 0x11, 0x20, 0x21, 0x30, 0x31};
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(halvex::merge::detectConfigFromHeader(static_cast<ConfigWire>(publicWires[i])),
              static_cast<halvex::merge::TrieConfig>(i));
  // None of these is among the nine public values, though three differ from one only in the low
  // digit. The message must show the value as two hex digits.
  for (uint8_t wire : {0x12, 0x22, 0x32, 0x03, 0xff}) {
    try {
      (void)halvex::merge::detectConfigFromHeader(static_cast<ConfigWire>(wire));
      ADD_FAILURE() << int{wire};
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), fmt::format("Unsupported Halvex configuration: 0x{:02x}", wire));
    }
  }
  // Index 9 is one past the last valid one and can be reached only through a cast.
  try {
    (void)halvex::merge::makeMergeStrategy(static_cast<halvex::merge::TrieConfig>(9));
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Unsupported config");
  }
}

// ---- Log lines ------------------------------------------------------------------------------------------------

// Lines `expected` appear in `lines` in this order (others may come between).
::testing::AssertionResult inOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
  // Index of the next expected line, and also the number found so far. One pass is enough: each
  // line can satisfy one expectation at most, so a text expected twice must be logged twice. On
  // failure it points to the first line that did not appear after those before it.
  std::size_t at = 0;
  for (const std::string& line : lines)
    if (at < expected.size() && line == expected[at]) ++at;
  if (at == expected.size()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "missing \"" << expected[at] << "\"";
}

TEST(MergeLog, ProgressLinesOfTheStrategies) {
  const auto log = halvex::merge::mergeLogger();
  {
    using C = Cfg<halvex::merge::dim1::Merge1DxP, TrieNode20, ConfigWire::Config_1D_Precise, 1>;
    // The pattern adds the function name, so the check also covers which function reports each
    // step. Buffer 2 has two middle slots, 4 and 6, under root slot 9, and each gives a line of
    // its own; slot 4 gives one line although two paths run through it.
    LogCapture capture(log, "%!|%v");
    (void)halvex::merge::mergeHalvex(bufferOf<C>({{1, 2, 3}}), bufferOf<C>({{9, 4, 5}, {9, 4, 1}, {9, 6, 0}}));
    EXPECT_TRUE(inOrder(capture.lines(), {
                                             "halvex::merge::mergeHalvex|Starting Halvex merge operation",
                                             "halvex::merge::mergeHalvex|Detected configuration: 0x02",
                                             "halvex::merge::MergeStrategy::mergeHeaders|Entering mergeHeaders",
                                             "halvex::merge::dim1::Merge1DxP::merge|Merged headers successfully",
                                             "halvex::merge::dim1::Merge1DxP::merge|Deserializing Trie20 Level2 index 2 from buffer1",
                                             "halvex::merge::dim1::Merge1DxP::merge|Deserializing Trie20 Level2 index 4 from buffer2",
                                             "halvex::merge::dim1::Merge1DxP::merge|Deserializing Trie20 Level2 index 6 from buffer2",
                                             "halvex::merge::MergeStrategy::add_EOF|add_EOF completed successfully",
                                             "halvex::merge::dim1::Merge1DxP::merge|Serialized merged trie (all levels) successfully",
                                         }));
  }
  {
    using C = Cfg<halvex::merge::dim1::Merge1DxT, TrieNode13, ConfigWire::Config_1D_Tiny, 1>;
    LogCapture capture(log);
    (void)halvex::merge::mergeHalvex(bufferOf<C>({{4, 0}}), bufferOf<C>({{4, 31}}));
    // The two buffers share root slot 4 but fill opposite ends of its leaf. The loop expects a
    // line for each of the 32 slots, from "0: 1 + 0" to "31: 0 + 1", with "0 + 0" for the empty
    // ones between.
    std::vector<std::string> expected{"Merged headers successfully", "Serialized merged trie (root) successfully",
                                      "Entering mergeTrieNode13Level1"};
    for (int i = 0; i < 32; ++i)
      expected.push_back("Merging Trie13 Level1 index " + std::to_string(i) + ": " + (i == 0 ? "1" : "0") + " + " +
                         (i == 31 ? "1" : "0"));
    expected.push_back("Serialized merged trie (root and children) successfully");
    EXPECT_TRUE(inOrder(capture.lines(), expected));
  }
  {
    using C = Cfg<halvex::merge::dim2::Merge2DxP, Root2DxP, ConfigWire::Config_2D_Precise, 2>;
    LogCapture capture(log);
    // Root slots written as base-8 class pairs: 18 occurs in both buffers, 20 only in the second,
    // and 32 only in the first. They are picked for their different depths, with two, one and no
    // levels below the root, and the expected lines follow in slot order.
    const std::size_t both = 2 * 8 + 2, one = 2 * 8 + 4, none = 4 * 8 + 0;
    (void)halvex::merge::mergeHalvex(bufferOf<C>({{both, 5, 6}, {none}}), bufferOf<C>({{both, 5, 7}, {one, 9}}));
    EXPECT_TRUE(inOrder(capture.lines(), {"Number of dimensions: 3", "Both buffers have a node at index 18",
                                          "Number of dimensions: 2", "Only buffer2 has a node at index 20",
                                          "Number of dimensions: 0", "Serialized merged trie (all levels) successfully"}));
  }
  {
    using C = Cfg<halvex::merge::dim4::Merge4DxP, Root4DxP, ConfigWire::Config_4D_Precise, 4>;
    LogCapture capture(log);
    // Index 3 is present in both buffers and index 700 only in the second, so the child at 700 is
    // taken over and not merged.
    const std::size_t slot = payload_test::slotForMask<4>(0b1000);
    (void)halvex::merge::mergeHalvex(bufferOf<C>({{slot, 3}}), bufferOf<C>({{slot, 3}, {slot, 700}}));
    EXPECT_TRUE(inOrder(capture.lines(), {"Entering mergeNode4D_4x10_l0", "Entering mergeNode4D_4x10_l1",
                                          "4DxP l0: adopting child at index 700",
                                          "Serialized merged trie (all levels) successfully"}));
  }
  {
    using C = Cfg<halvex::merge::dim3::Merge3DxF, Root3DxF, ConfigWire::Config_3D_Fast, 3>;
    LogCapture capture(log);
    // Index 8 is in both buffers with different last slots, so its children are merged; index 9 is
    // only in the second and its child is adopted. The line for index 255 shows that the walk goes
    // on to the end of the node.
    const std::size_t slot = payload_test::slotForMask<3>(0b110);
    (void)halvex::merge::mergeHalvex(bufferOf<C>({{slot, 8, 1}}), bufferOf<C>({{slot, 8, 2}, {slot, 9, 2}}));
    EXPECT_TRUE(inOrder(capture.lines(),
                        {"Entering mergeNode3D_888_l0", "Merging 3DxF l0 index 8", "3DxF l0: merging children at index 8",
                         "Entering mergeTrieNode16", "node1 is nullptr, returning node2", "Merging 3DxF l0 index 9",
                         "3DxF l0: adopting child at index 9", "Merging 3DxF l0 index 255", "Entering mergeTrieNode16",
                         "Merging Trie16 Level0 index 0", "Merging Trie16 Level0 index 255"}));
  }
}

}  // namespace
