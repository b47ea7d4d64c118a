/*
 * Supplies what the per-configuration merges share: summing headers and 256-slot nodes, ending the
 * output and reporting counts that no longer fit 32 bits. The streaming walk calls mergeHeaders
 * first, then the node mergers, and add_EOF after the last node. A header overflow is reported at
 * once, while a node merger lets SlotOverflow pass to the walk, which names the counter and calls
 * countOverflow.
 */
#include "MergeStrategy.h"

#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "NodeMerge.h"
#include "SlotSum.h"
#include "common/Logger.h"
#include "serdes/EOF.h"

namespace halvex::merge {

core::common::Logger mergeLogger() {
  // A function-local static is initialized once even when first calls run concurrently; each call
  // returns a copy of this one handle.
  static const core::common::Logger logger =
      core::common::createLogger("halvex-merge", core::common::LogLevel::info);
  return logger;
}

void countOverflow(const char* where, const std::string& counter, uint64_t sum) {
  HALVEX_LOG_ERROR(mergeLogger(), where, "Merged count exceeds 32 bits in {}: {}", counter, sum);
  throw std::runtime_error("Merged count exceeds 32 bits in " + counter);
}

std::string slotCounterName(int dims, int level, int depth, std::size_t root_slot, uint64_t path, std::size_t slot) {
  if (level < depth) return fmt::format("slot {} at level {} below root slot {}", slot, level, root_slot);
  // A one-dimensional path is the whole key, root slot included.
  if (dims == 1) return fmt::format("bin of key {}", path);
  // With more dimensions the path starts empty below the root, so the root slot is named too. Slot
  // 5 of a first-level node under root slot 3 gives path 5 here; in one dimension, with 256 slots
  // in that node, it gives key 3 * 256 + 5 = 773.
  return fmt::format("bin of path {} below root slot {}", path, root_slot);
}

// `header1` is a copy: its fields other than the counters and the length are kept, and those of
// `header2` are dropped. Counters of 4000000000 and 400000000 total 4400000000, above 4294967295,
// and throw.
core::common::HalvexHeader MergeStrategy::mergeHeaders(core::common::HalvexHeader header1,
                                                       const core::common::HalvexHeader& header2) {
  constexpr const char* kFunc = "halvex::merge::MergeStrategy::mergeHeaders";
  HALVEX_LOG_INFO(mergeLogger(), kFunc, "Entering mergeHeaders");
  const auto sum = [&](uint32_t a, uint32_t b, const char* counter) { return checkedSum(a, b, kFunc, counter); };
  header1.trie_count = sum(header1.trie_count, header2.trie_count, "header counter trie_count");
  header1.pos_inf_count = sum(header1.pos_inf_count, header2.pos_inf_count, "header counter pos_inf_count");
  header1.neg_inf_count = sum(header1.neg_inf_count, header2.neg_inf_count, "header counter neg_inf_count");
  header1.pos_zero_count = sum(header1.pos_zero_count, header2.pos_zero_count, "header counter pos_zero_count");
  header1.neg_zero_count = sum(header1.neg_zero_count, header2.neg_zero_count, "header counter neg_zero_count");
  header1.nan_count = sum(header1.nan_count, header2.nan_count, "header counter nan_count");
  // The merged buffer always carries the 49-byte header it is written with.
  header1.header_length = core::common::kHeaderLength;
  HALVEX_LOG_INFO(mergeLogger(), kFunc, "mergeHeaders completed successfully");
  return header1;
}

// The walk runs this before patchHeader, so the marker's bytes are part of the size passed there.
void MergeStrategy::add_EOF(std::vector<uint8_t>& output) {
  constexpr const char* kFunc = "halvex::merge::MergeStrategy::add_EOF";
  HALVEX_LOG_INFO(mergeLogger(), kFunc, "Entering add_EOF");
  appendEndOfFileMarker(output);
  HALVEX_LOG_INFO(mergeLogger(), kFunc, "add_EOF completed successfully");
}

std::unique_ptr<TrieNode16> MergeStrategy::mergeTrieNode16(std::unique_ptr<TrieNode16> node1,
                                                           std::unique_ptr<TrieNode16> node2) {
  constexpr const char* kFunc = "halvex::merge::MergeStrategy::mergeTrieNode16";
  const auto log = mergeLogger();
  // Both nodes are handed over: the sums land in node1, which is returned, and node2 is freed. If
  // one is null, the other comes back unchanged.
  return mergeNodePair(std::move(node1), std::move(node2), {HALVEX_MERGE_HERE(kFunc), "Entering mergeTrieNode16", true},
                       [&](std::size_t i, uint32_t, uint32_t) {
                         HALVEX_LOG_INFO(log, kFunc, "Merging Trie16 Level0 index {}", i);
                       });
}

std::unique_ptr<TrieNode16Level1> MergeStrategy::mergeTrieNode16Level1(std::unique_ptr<TrieNode16Level1> node1,
                                                                       std::unique_ptr<TrieNode16Level1> node2) {
  constexpr const char* kFunc = "halvex::merge::MergeStrategy::mergeTrieNode16Level1";
  const auto log = mergeLogger();
  return mergeNodePair(std::move(node1), std::move(node2),
                       {HALVEX_MERGE_HERE(kFunc), "Entering mergeTrieNode16Level1", true},
                       [&](std::size_t i, uint32_t a, uint32_t b) {
                         // Runs before the slot's addition, so `a` is still node 1's own count.
                         HALVEX_LOG_INFO(log, kFunc, "Merging Trie16 Level1 index {}: {} + {}", i, a, b);
                       });
}

}  // namespace halvex::merge
