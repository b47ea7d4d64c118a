#pragma once
// Checks shared by the three- and four-dimensional payload tests, written once over a configuration policy:
//
//   struct Cfg {
//     using Root = Root3DxP;
//     static constexpr std::size_t kDims = 3;
//     static constexpr std::size_t kRootBytes = 64;                  // presence bytes of the root record
//     static constexpr std::size_t kLevelBytes[kDims] = {128, ...};  // presence bytes of levels 1..kDims
//     static void write(const Root&, std::vector<uint8_t>&, bool with_children);
//     static std::unique_ptr<Root> read(const std::vector<uint8_t>&, size_t&);
//     static uint32_t mask(uint32_t slot);                            // regularMask3D / regularMask4D
//   };

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "PayloadTestUtil.h"
#include "TriePaths.h"
#include "serdes/Bits.h"
#include "serdes/NodeTypes.h"

namespace payload_test {

using ::halvex::core::serdes::makeZeroNode;

// ---- Record shapes and cut payloads ---------------------------------------------------------------------------

// One node record of a payload: presence bytes, number of present slots, count width.
struct RecordShape {
  std::size_t presence_bytes;
  std::size_t present;
  std::size_t width;

  std::size_t countBytes() const { return 1 + (present * width + 7) / 8; }
  std::size_t size() const { return presence_bytes + countBytes(); }
};

// The records (in payload order) and the end marker.
inline std::size_t payloadSize(const std::vector<RecordShape>& records) {
  std::size_t n = 4;
  for (const auto& r : records) n += r.size();
  return n;
}

// What a reader logs when its payload (the records, then the end marker) stops after `cut` bytes; every record
// has a present slot.
inline std::vector<std::string> expectedCutLines(const std::vector<RecordShape>& records, std::size_t cut) {
  std::size_t off = 0;
  for (const auto& r : records) {
    if (cut < off + r.presence_bytes) return {"Buffer underflow when attempting to deserialize compact BooleanArray."};
    if (cut == off + r.presence_bytes) return {"Attempt to read beyond buffer size at initial offset check."};
    if (cut < off + r.size()) {
      // The values the remaining bytes hold in full are read; the next one fails.
      const std::size_t value_bytes = cut - (off + r.presence_bytes + 1);
      return {"Buffer underflow while trying to read new byte at index " + std::to_string(8 * value_bytes / r.width)};
    }
    off += r.size();
  }
  return {"Insufficient data for end marker."};
}

// ---- Checks ---------------------------------------------------------------------------------------------------

template <class Cfg>
std::vector<uint8_t> writeAll(const typename Cfg::Root& root) {
  std::vector<uint8_t> out;
  Cfg::write(root, out, true);
  return out;
}

// Zero rows: zero presence words, Count block 01, end marker; reads back as an empty root.
template <class Cfg>
void checkEmptyTrie() {
  const auto root = makeZeroNode<typename Cfg::Root>();
  const auto bytes = writeAll<Cfg>(*root);
  std::vector<uint8_t> expected(Cfg::kRootBytes, 0);
  expected.insert(expected.end(), {0x01, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(bytes, expected);

  size_t pos = 0;
  const auto back = Cfg::read(bytes, pos);
  ASSERT_TRUE(back);
  EXPECT_EQ(pos, bytes.size());
  EXPECT_TRUE(sameTrie(*root, *back));
}

// One row whose regular dimensions are `mask`: one record per regular value, each with the row's chunk as its
// only present slot and the Count block 01 01.
template <class Cfg>
void checkOneRow(uint32_t mask, std::size_t expected_size) {
  SCOPED_TRACE("mask " + std::to_string(mask));
  const std::size_t slot = slotForMask<Cfg::kDims>(mask);
  ASSERT_EQ(Cfg::mask(static_cast<uint32_t>(slot)), mask);
  const std::size_t depth = static_cast<std::size_t>(popcount64(mask));
  const std::vector<std::size_t> chunks = {200, 3, 77, 250};  // below 256: valid at every level

  auto root = makeZeroNode<typename Cfg::Root>();
  std::vector<std::size_t> path = {slot};
  path.insert(path.end(), chunks.begin(), chunks.begin() + static_cast<std::ptrdiff_t>(depth));
  addPath(*root, path);
  const auto bytes = writeAll<Cfg>(*root);
  ASSERT_EQ(bytes.size(), expected_size);

  // Root record, then the level records, then the end marker.
  auto expectRecord = [&](std::size_t off, std::size_t presence_bytes, std::size_t bit, const std::string& what) {
    std::vector<uint8_t> expected(presence_bytes, 0);
    expected[bit / 8] = static_cast<uint8_t>(1u << (bit % 8));
    expected.insert(expected.end(), {0x01, 0x01});
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + off, bytes.begin() + off + presence_bytes + 2), expected) << what;
    return off + presence_bytes + 2;
  };
  std::size_t off = expectRecord(0, Cfg::kRootBytes, slot, "root");
  for (std::size_t k = 0; k < depth; ++k)
    off = expectRecord(off, Cfg::kLevelBytes[k], chunks[k], "level " + std::to_string(k + 1));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + off, bytes.end()), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));

  size_t pos = 0;
  const auto back = Cfg::read(bytes, pos);
  ASSERT_TRUE(back);
  EXPECT_EQ(pos, bytes.size());
  EXPECT_TRUE(sameTrie(*root, *back));
}

// Random tries with every root slot's depth taken from its mask; bytes after the end marker are not read.
template <class Cfg>
void checkRandomRoundTrip(uint64_t seed, const RandomTrieOptions& opt) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  const auto root = randomRoot<typename Cfg::Root>(
      rng, [](std::size_t s) { return popcount64(Cfg::mask(static_cast<uint32_t>(s))); }, opt);
  auto bytes = writeAll<Cfg>(*root);
  const std::size_t size = bytes.size();
  bytes.insert(bytes.end(), {0x00, 0x13, 0x37});

  size_t pos = 0;
  const auto back = Cfg::read(bytes, pos);
  ASSERT_TRUE(back);
  EXPECT_EQ(pos, size);
  EXPECT_TRUE(sameTrie(*root, *back));

  // Writing the read trie gives the same bytes.
  EXPECT_EQ(writeAll<Cfg>(*back), std::vector<uint8_t>(bytes.begin(), bytes.begin() + size));
}

// `with_children` false: the root record alone, no end marker.
template <class Cfg>
void checkRootAlone() {
  auto root = makeZeroNode<typename Cfg::Root>();
  addPath(*root, {slotForMask<Cfg::kDims>((1u << Cfg::kDims) - 1), 1, 2, 3, 4});
  std::vector<uint8_t> out;
  Cfg::write(*root, out, false);
  EXPECT_EQ(out.size(), Cfg::kRootBytes + 2);
}

// A trie whose payload has records of several widths and lengths: a full-depth root slot (11 rows, nine leaf
// slots, one counting 3), a one-level slot and an all-special slot. Also gives the records' shapes.
template <class Cfg>
std::unique_ptr<typename Cfg::Root> tableTrie(std::vector<RecordShape>& shapes) {
  constexpr std::size_t D = Cfg::kDims;
  auto root = makeZeroNode<typename Cfg::Root>();
  const uint32_t full = (1u << D) - 1;
  std::vector<std::size_t> path = {slotForMask<D>(full)};
  for (std::size_t k = 1; k < D; ++k) path.push_back(3 + 2 * k);
  path.push_back(0);
  for (std::size_t leaf : {0, 1, 2, 3, 3, 3, 4, 5, 6, 7, 8}) {
    path.back() = leaf;
    addPath(*root, path);
  }
  addPath(*root, {slotForMask<D>(1), 100});  // one level
  addPath(*root, {slotForMask<D>(0)});       // every value special

  // Root slots ascend: full (all class 2), one-level, all special (all class 4).
  shapes = {{Cfg::kRootBytes, 3, 4}};
  for (std::size_t k = 0; k + 1 < D; ++k) shapes.push_back({Cfg::kLevelBytes[k], 1, 4});
  shapes.push_back({Cfg::kLevelBytes[D - 1], 9, 2});
  shapes.push_back({Cfg::kLevelBytes[0], 1, 1});
  return root;
}

// Every strict prefix of a valid payload, a damaged end marker and a present slot with count 0 give a null
// root and exactly the primitive's log line.
template <class Cfg>
void checkCutTable() {
  std::vector<RecordShape> shapes;
  const auto root = tableTrie<Cfg>(shapes);
  const auto bytes = writeAll<Cfg>(*root);
  ASSERT_EQ(bytes.size(), payloadSize(shapes));

  struct Case {
    std::string name;
    std::vector<uint8_t> payload;
    std::vector<std::string> lines;
  };
  std::vector<Case> cases;
  for (std::size_t cut = 0; cut < bytes.size(); ++cut)
    cases.push_back({"cut at " + std::to_string(cut), prefix(bytes, cut), expectedCutLines(shapes, cut)});
  cases.push_back({"damaged end marker", withDamagedEndMarker(bytes),
                   {"NODE DESERIALIZATION ERROR : End marker not found at expected position."}});
  cases.push_back({"end marker FF FF FF 00", withDamagedEndMarker(bytes, 0xFF),
                   {"NODE DESERIALIZATION ERROR : End marker not found at expected position."}});
  cases.back().payload.back() = 0x00;
  // Root counts 11, 1, 1 at width 4: first value byte 0x1B; 0x0B makes the second count 0.
  auto zero_count = bytes;
  ASSERT_EQ(zero_count[Cfg::kRootBytes + 1], 0x1B);
  zero_count[Cfg::kRootBytes + 1] = 0x0B;
  cases.push_back({"present slot with count 0", zero_count, {"Present slot with zero count in node record."}});
  // A root without present slots needs no count values: the read goes on to the end-marker check.
  cases.push_back({"empty root without its width byte", std::vector<uint8_t>(Cfg::kRootBytes, 0),
                   {"Attempt to read beyond buffer size at initial offset check.", "Insufficient data for end marker."}});

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture capture;
    size_t pos = 0;
    EXPECT_FALSE(Cfg::read(c.payload, pos));
    EXPECT_EQ(capture.lines(), c.lines);
  }
}

}  // namespace payload_test
