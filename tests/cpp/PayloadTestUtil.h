#pragma once
// Test helpers for payload tests of every dimension: random tries that keep the node invariants, deep trie
// comparison, round trips, hand-built record bytes and tables of damaged inputs.
//
//   std::mt19937_64 rng(7);
//   auto root = randomTrie<TrieNode20>(rng, 2);                    // full depth: two levels below the root
//   auto root2 = randomRoot<Root2DxP>(rng, [](std::size_t s) {     // depth chosen per root slot
//     return popcount64(regularMask2D(s)); });
//   EXPECT_TRUE(sameTrie(*root, *readBack));
//
//   checkPrefixTable(payload, *root, read, {                       // every prefix + a damaged end marker
//     {0, 31, false, {kBoolUnderflow}}, ..., {kDamagedEnd, 0, true, {...}}});
//
// Works on every BranchNode / LeafNode / CountLeaf instantiation.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.h"

#include "serdes/NodeTypes.h"

namespace payload_test {

using ::halvex::core::serdes::makeZeroNode;

// ---- Deep comparison ----------------------------------------------------------------------------------------

template <class NodeT>
::testing::AssertionResult sameTrie(const NodeT& a, const NodeT& b, const std::string& path = "root");

template <class NodeT>
::testing::AssertionResult sameTrie(const std::unique_ptr<NodeT>& a, const std::unique_ptr<NodeT>& b,
                                    const std::string& path = "root") {
  if (!a && !b) return ::testing::AssertionSuccess();
  if (!a || !b)
    return ::testing::AssertionFailure() << path << ": " << (a ? "second" : "first") << " node is missing";
  return sameTrie(*a, *b, path);
}

// Same presence set, counts and child structure, recursively; the failure names the first differing slot path.
template <class NodeT>
::testing::AssertionResult sameTrie(const NodeT& a, const NodeT& b, const std::string& path) {
  if constexpr (NodeT::kHasPresence) {
    for (std::size_t w = 0; w < NodeT::kWords; ++w)
      if (a.presence.words[w] != b.presence.words[w])
        return ::testing::AssertionFailure() << path << ": presence word " << w << " differs (" << a.presence.words[w]
                                             << " vs " << b.presence.words[w] << ")";
  }
  for (std::size_t i = 0; i < NodeT::kSlots; ++i) {
    if (a.counts[i] != b.counts[i])
      return ::testing::AssertionFailure() << path << "/" << i << ": count " << a.counts[i] << " vs " << b.counts[i];
  }
  if constexpr (NodeT::kHasChildren) {
    for (std::size_t i = 0; i < NodeT::kSlots; ++i) {
      auto r = sameTrie(a.child[i], b.child[i], path + "/" + std::to_string(i));
      if (!r) return r;
    }
  }
  return ::testing::AssertionSuccess();
}

// ---- Building by hand -------------------------------------------------------------------------------------

// Sets slot `i` to `count` (> 0), presence bit included.
template <class NodeT>
void put(NodeT& node, std::size_t i, uint32_t count) {
  if constexpr (NodeT::kHasPresence) node.presence.set(i);
  node.counts[i] = count;
}

// ---- Random tries -------------------------------------------------------------------------------------------

struct RandomTrieOptions {
  std::size_t min_present = 1;       // per node below the root (a generated child always has a present slot)
  std::size_t max_present = 12;      // per node; capped at the node's slot count
  uint32_t max_leaf_count = 1000;    // leaf counts are drawn from [1, max_leaf_count]
  std::size_t max_root_present = 0;  // randomRoot only; 0 means max_present
};

// `k` distinct slots of an N-slot node, ascending.
template <class Rng>
std::vector<std::size_t> randomSlots(Rng& rng, std::size_t n, std::size_t k) {
  std::vector<std::size_t> all(n);
  std::iota(all.begin(), all.end(), std::size_t{0});
  std::shuffle(all.begin(), all.end(), rng);
  all.resize(std::min(k, n));
  std::sort(all.begin(), all.end());
  return all;
}

namespace detail {
inline uint32_t clampCount(uint64_t v) { return static_cast<uint32_t>(std::min<uint64_t>(v, (1u << 31) - 1)); }

template <class NodeT>
uint64_t sumCounts(const NodeT& node) {
  uint64_t s = 0;
  for (std::size_t i = 0; i < NodeT::kSlots; ++i) s += node.counts[i];
  return s;
}
}  // namespace detail

// Fills a zero node: `levels` is the number of levels below it (0: its slots are the path ends). A slot with a
// child counts the sum of its child's counts, so counts look like a generation's; present <=> count > 0 always.
template <class NodeT, class Rng>
void fillRandom(NodeT& node, Rng& rng, int levels, const RandomTrieOptions& opt = {}, std::size_t min_present = 1) {
  const std::size_t hi = std::min(opt.max_present, NodeT::kSlots);
  const std::size_t lo = std::min(min_present, hi);
  const std::size_t k = std::uniform_int_distribution<std::size_t>(lo, hi)(rng);
  std::uniform_int_distribution<uint32_t> leaf(1, std::max<uint32_t>(1, opt.max_leaf_count));
  for (std::size_t i : randomSlots(rng, NodeT::kSlots, k)) {
    uint32_t c = 0;
    if constexpr (NodeT::kHasChildren) {
      if (levels > 0) {
        auto child = makeZeroNode<typename NodeT::child_type>();
        fillRandom(*child, rng, levels - 1, opt, std::max<std::size_t>(1, opt.min_present));
        c = detail::clampCount(detail::sumCounts(*child));
        node.child[i] = std::move(child);
      }
    }
    if (c == 0) c = leaf(rng);
    if constexpr (NodeT::kHasPresence) node.presence.set(i);
    node.counts[i] = c;
  }
}

// A random trie of uniform depth under the root (one-dimensional tries, or a single 2-4-D level).
template <class NodeT, class Rng>
std::unique_ptr<NodeT> randomTrie(Rng& rng, int levels, const RandomTrieOptions& opt = {}) {
  auto node = makeZeroNode<NodeT>();
  fillRandom(*node, rng, levels, opt, 0);
  return node;
}

// A random 2-4-D root: root slot s gets `levels_for_slot(s)` levels below it (0: no child, e.g. all special).
template <class RootT, class Rng, class LevelsFn>
std::unique_ptr<RootT> randomRoot(Rng& rng, LevelsFn levels_for_slot, const RandomTrieOptions& opt = {}) {
  auto root = makeZeroNode<RootT>();
  const std::size_t hi = std::min(opt.max_root_present ? opt.max_root_present : opt.max_present, RootT::kSlots);
  const std::size_t k = std::uniform_int_distribution<std::size_t>(0, hi)(rng);
  std::uniform_int_distribution<uint32_t> leaf(1, std::max<uint32_t>(1, opt.max_leaf_count));
  for (std::size_t s : randomSlots(rng, RootT::kSlots, k)) {
    const int levels = static_cast<int>(levels_for_slot(s));
    uint32_t c = 0;
    if (levels > 0) {
      auto child = makeZeroNode<typename RootT::child_type>();
      fillRandom(*child, rng, levels - 1, opt, std::max<std::size_t>(1, opt.min_present));
      c = detail::clampCount(detail::sumCounts(*child));
      root->child[s] = std::move(child);
    }
    if (c == 0) c = leaf(rng);
    root->presence.set(s);
    root->counts[s] = c;
  }
  return root;
}

// ---- Bytes --------------------------------------------------------------------------------------------------

// The first `n` bytes of `bytes`.
inline std::vector<uint8_t> prefix(const std::vector<uint8_t>& bytes, std::size_t n) {
  return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes.size())));
}

// A copy whose last four bytes (the end marker) are replaced by `fill`.
inline std::vector<uint8_t> withDamagedEndMarker(std::vector<uint8_t> bytes, uint8_t fill = 0x00) {
  for (std::size_t i = bytes.size() >= 4 ? bytes.size() - 4 : 0; i < bytes.size(); ++i) bytes[i] = fill;
  return bytes;
}

// Presence words with the given slots set, as the payload holds them.
inline std::vector<uint8_t> presenceBytes(std::size_t words, std::initializer_list<std::size_t> slots) {
  std::vector<uint8_t> out(words * 8, 0);
  for (std::size_t s : slots) out[s / 8] |= static_cast<uint8_t>(1u << (s % 8));
  return out;
}

inline void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) {
  out.insert(out.end(), more.begin(), more.end());
}

// ---- Round trip ---------------------------------------------------------------------------------------------

// Writes `root`, reads it back from the whole output and expects the same trie with every byte consumed.
template <class NodeT, class WriteFn, class ReadFn>
void expectRoundTrip(const NodeT& root, WriteFn write, ReadFn read) {
  std::vector<uint8_t> bytes;
  write(root, bytes);
  std::size_t pos = 0;
  auto back = read(bytes, pos);
  ASSERT_TRUE(back) << "payload of " << bytes.size() << " bytes not read back";
  EXPECT_EQ(pos, bytes.size());
  EXPECT_TRUE(sameTrie(root, *back));
}

// ---- Damaged inputs -----------------------------------------------------------------------------------------

inline constexpr std::size_t kDamagedEnd = static_cast<std::size_t>(-1);

// Expected outcome for prefixes of lengths from..to (inclusive), or with from == kDamagedEnd for the whole
// payload with its end marker overwritten. Lines are "function|message" in logged order.
struct PrefixCase {
  std::size_t from;
  std::size_t to;
  bool root_kept;  // the reader returns the complete root (else a null root)
  std::vector<std::string> lines;
};

inline const std::string kBoolUnderflow =
    "deserializeCompactBooleanArray|Buffer underflow when attempting to deserialize compact BooleanArray.";
inline const std::string kCountsAtEnd =
    "deserializeCounts|Attempt to read beyond buffer size at initial offset check.";
inline std::string countsUnderflow(std::size_t index) {
  return "deserializeCounts|Buffer underflow while trying to read new byte at index " + std::to_string(index);
}
inline const std::string kEndInsufficient = "verifyEndOfFileMarker|Insufficient data for end marker.";
inline const std::string kEndWrong =
    "verifyEndOfFileMarker|NODE DESERIALIZATION ERROR : End marker not found at expected position.";

// Size of a node record with `present` counts of bit width `width`.
inline std::size_t recordSize(std::size_t words, std::size_t present, int width) {
  return words * 8 + 1 + (present * static_cast<std::size_t>(width) + 7) / 8;
}

// Cases for every cut strictly inside one record (at least one present slot) that starts at `start`: inside its
// presence words, before its width byte, inside its packed counts. A cut at `start` itself is the caller's case
// (readers differ there). `then` are the lines the readers above log afterwards.
inline std::vector<PrefixCase> cutsInsideRecord(std::size_t start, std::size_t words, std::size_t present, int width,
                                                const std::vector<std::string>& then = {}) {
  auto lines = [&](const std::string& first) {
    std::vector<std::string> l{first};
    l.insert(l.end(), then.begin(), then.end());
    return l;
  };
  std::vector<PrefixCase> cases;
  cases.push_back({start + 1, start + words * 8 - 1, false, lines(kBoolUnderflow)});
  cases.push_back({start + words * 8, start + words * 8, false, lines(kCountsAtEnd)});
  const std::size_t packed = (present * static_cast<std::size_t>(width) + 7) / 8;
  for (std::size_t j = 0; j < packed; ++j) {
    const std::size_t n = start + words * 8 + 1 + j;
    cases.push_back({n, n, false, lines(countsUnderflow(j * 8 / static_cast<std::size_t>(width)))});
  }
  return cases;
}

inline void appendCases(std::vector<PrefixCase>& table, const std::vector<PrefixCase>& more) {
  table.insert(table.end(), more.begin(), more.end());
}

// Runs `read(bytes, pos)` on every case of `table`; the prefix cases must cover every strict prefix once.
template <class NodeT, class ReadFn>
void checkPrefixTable(const std::vector<uint8_t>& payload, const NodeT& full, ReadFn read,
                      const std::vector<PrefixCase>& table) {
  std::vector<int> covered(payload.size(), 0);
  auto run = [&](const std::vector<uint8_t>& bytes, const PrefixCase& c, const std::string& what) {
    LogCapture capture(halvex::core::common::coreLogger(), "%!|%v");
    std::size_t pos = 0;
    auto root = read(bytes, pos);
    EXPECT_EQ(capture.lines(), c.lines) << what;
    if (c.root_kept) {
      ASSERT_TRUE(root) << what;
      EXPECT_TRUE(sameTrie(full, *root)) << what;
    } else {
      EXPECT_FALSE(root) << what;
    }
  };
  for (const auto& c : table) {
    if (c.from == kDamagedEnd) {
      run(withDamagedEndMarker(payload), c, "damaged end marker");
      continue;
    }
    for (std::size_t n = c.from; n <= c.to && n < payload.size(); ++n) {
      ++covered[n];
      run(prefix(payload, n), c, "prefix of " + std::to_string(n) + " bytes");
    }
  }
  for (std::size_t n = 0; n < payload.size(); ++n)
    EXPECT_EQ(covered[n], 1) << "prefix of " << n << " bytes covered " << covered[n] << " times";
}

// Reads `count` copies of `payload`, each with a few random bytes overwritten: whatever the reader returns, it
// must stay inside the buffer (run under AddressSanitizer to see stray reads).
template <class ReadFn, class Rng>
void readCorruptedCopies(const std::vector<uint8_t>& payload, ReadFn read, Rng& rng, int count = 100) {
  std::uniform_int_distribution<std::size_t> at(0, payload.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255), hits(1, 4);
  for (int round = 0; round < count; ++round) {
    std::vector<uint8_t> bytes = payload;
    for (int h = hits(rng); h > 0; --h) bytes[at(rng)] = static_cast<uint8_t>(byte(rng));
    bytes.resize(std::uniform_int_distribution<std::size_t>(bytes.size() / 2, bytes.size())(rng));
    std::size_t pos = 0;
    read(bytes, pos);
    EXPECT_LE(pos, bytes.size()) << "round " << round;
  }
}

}  // namespace payload_test
