// libFuzzer target over mergeHalvex, on the buffers and pairs of FuzzBuffers.h.
//
// A buffer the reader accepts merges with an empty buffer of its configuration into its own trie written again.
// Every pair (each buffer with itself, beside a good buffer of its configuration in either order, the payload
// buffer beside its tail in either order) follows the reader's verdicts: when the reader refuses an input the
// merge is refused as "Invalid Halvex buffer N", N that input (1 when both are refused). When it accepts both,
// the merge is refused as "Merged count exceeds 32 bits in" exactly when a header counter, or the count of a slot
// that both tries hold, sums above 2^32 - 1; otherwise the reader accepts the merged buffer, whose header has
// length 49, the first input's version, configuration and data types and the sums of the six counters, and whose
// trie holds the sum of both tries' counts on every path (the slots of either, no others).

#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "FuzzBuffers.h"
#include "HalvexMerge.h"
#include "MergeStrategy.h"
#include "ReaderRoundTrip.h"
#include "TrieFlatten.h"
#include "common/Header.h"
#include "common/Logger.h"
#include "io/HalvexReader.h"
#include "io/VisitTrie.h"
#include "registry/ConfigTable.h"
#include "serdes/NodeTypes.h"

using ::halvex::core::serdes::makeZeroNode;

namespace {

using halvex::core::common::HalvexHeader;
using halvex_fuzz::Bytes;
using halvex_fuzz::fail;

constexpr uint64_t kCountLimit = std::numeric_limits<uint32_t>::max();

// A complete buffer of the configuration with an empty root.
template <class Root>
Bytes emptyBuffer(halvex::core::common::ConfigWire wire) {
  Bytes payload;
  halvex_fuzz::writePayload(*makeZeroNode<Root>(), payload);
  return halvex_fuzz::withHeader(wire, payload);
}

bool merges(const Bytes& a, const Bytes& b, Bytes& merged, std::string& failure) {
  try {
    merged = halvex::merge::mergeHalvex(a, b);
    return true;
  } catch (const std::exception& e) {
    failure = e.what();
    return false;
  }
}

// What the reader makes of a buffer: its verdict, and for an accepted one the header and the trie, as built
// and flattened.
struct Read {
  bool accepted = false;
  HalvexHeader header;
  halvex::core::io::HalvexType root;
  bruteforce::Flat trie;
};

Read readBack(const Bytes& buffer) {
  Read r;
  halvex::core::io::HalvexReader reader;
  bool parsed = false;
  r.accepted = halvex_fuzz::readerAccepts(buffer, reader, parsed, &r.root);
  if (!r.accepted) return r;
  r.header = reader.getHeader();
  halvex::core::io::visitTrie(r.root, [&r](auto, const auto& root) { r.trie = bruteforce::flatten(root); });
  return r;
}

// The inputs of the current fuzz input, each read once (a buffer meets several pairs).
std::map<Bytes, Read> g_reads;

const Read& readOnce(const Bytes& buffer) {
  auto it = g_reads.find(buffer);
  if (it == g_reads.end()) it = g_reads.emplace(buffer, readBack(buffer)).first;
  return it->second;
}

// The six header counters, in the merge's order.
std::vector<uint32_t> countersOf(const HalvexHeader& h) {
  return {h.trie_count, h.pos_inf_count, h.neg_inf_count, h.pos_zero_count, h.neg_zero_count, h.nan_count};
}

void checkPair(const Bytes& first, const Bytes& second) {
  const Read& a = readOnce(first);
  const Read& b = readOnce(second);
  Bytes merged;
  std::string failure;
  const bool merged_ok = merges(first, second, merged, failure);
  if (!a.accepted || !b.accepted) {
    const std::string named = std::string("Invalid Halvex buffer ") + (a.accepted ? "2" : "1") + ": ";
    if (merged_ok) fail("a buffer the reader refuses was merged");
    if (failure.rfind(named, 0) != 0) fail("refusal \"" + failure + "\" does not start with \"" + named + "\"");
    return;
  }
  // The sums, and whether one leaves 32 bits.
  bool too_big = false;
  std::vector<uint32_t> counters = countersOf(a.header);
  const std::vector<uint32_t> counters_b = countersOf(b.header);
  for (std::size_t i = 0; i < counters.size(); ++i) {
    const uint64_t sum = uint64_t{counters[i]} + counters_b[i];
    too_big |= sum > kCountLimit;
    counters[i] = static_cast<uint32_t>(sum);
  }
  bruteforce::PathCounts sums = a.trie.paths;
  for (const auto& [path, count] : b.trie.paths) too_big |= (sums[path] += count) > kCountLimit;

  if (too_big) {
    if (merged_ok) fail("a sum above 32 bits was merged");
    if (failure.rfind("Merged count exceeds 32 bits in ", 0) != 0) fail("overflow refused as \"" + failure + "\"");
    return;
  }
  if (!merged_ok) fail("accepted inputs refused: " + failure);
  const Read m = readBack(merged);
  if (!m.accepted) fail("the reader refuses the merged buffer");
  const HalvexHeader& h = m.header;
  if (h.header_length != halvex::core::common::kHeaderLength || h.version != a.header.version ||
      h.config != a.header.config || h.data_types != a.header.data_types)
    fail("merged header fields");
  if (countersOf(h) != counters) fail("merged header counters are not the sums");
  if (!m.trie.faults.empty()) fail("merged trie: " + m.trie.faults.front());
  if (m.trie.paths != sums) fail("merged slot counts are not the sums of the inputs'");
}

void mergeBuffer(const Bytes& buffer) {
  checkPair(buffer, buffer);
  halvex::core::io::visitTrie(readOnce(buffer).root, [&](auto row, const auto& root) {
    using Row = decltype(row);
    Bytes merged;
    std::string failure;
    if (!merges(buffer, emptyBuffer<typename Row::Root>(Row::kWire), merged, failure))
      fail("merge with an empty buffer refused: " + failure);
    // The payload merged with nothing is the trie the reader built, written again.
    Bytes expected;
    halvex_fuzz::writePayload(root, expected);
    if (Bytes(merged.begin() + halvex::core::common::kHeaderLength, merged.end()) != expected)
      fail("merge with an empty buffer is not the trie written again");
  });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  halvex::core::common::coreLogger()->set_level(spdlog::level::off);
  halvex::merge::mergeLogger()->set_level(spdlog::level::off);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_reads.clear();
  halvex_fuzz::forEachBuffer(data, size, mergeBuffer);
  halvex_fuzz::forEachPair(data, size, checkPair);
  return 0;
}
