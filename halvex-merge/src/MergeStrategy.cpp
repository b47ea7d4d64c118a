#include "MergeStrategy.h"

#include <stdexcept>
#include <string>

#include "NodeMerge.h"
#include "SlotSum.h"
#include "common/Logger.h"
#include "serdes/EOF.h"

namespace halvex::merge {

core::common::Logger mergeLogger() {
  static const core::common::Logger logger =
      core::common::createLogger("halvex-merge", core::common::LogLevel::info);
  return logger;
}

void countOverflow(const char* where, uint64_t sum) {
  HALVEX_LOG_ERROR(mergeLogger(), where, "Merged count exceeds 32 bits: {}", sum);
  throw std::runtime_error("Merged count exceeds 32 bits");
}

core::common::HalvexHeader MergeStrategy::mergeHeaders(core::common::HalvexHeader header1,
                                                       const core::common::HalvexHeader& header2) {
  constexpr const char* kFunc = "halvex::merge::MergeStrategy::mergeHeaders";
  HALVEX_LOG_INFO(mergeLogger(), kFunc, "Entering mergeHeaders");
  header1.trie_count = checkedSum(header1.trie_count, header2.trie_count, kFunc);
  header1.pos_inf_count = checkedSum(header1.pos_inf_count, header2.pos_inf_count, kFunc);
  header1.neg_inf_count = checkedSum(header1.neg_inf_count, header2.neg_inf_count, kFunc);
  header1.pos_zero_count = checkedSum(header1.pos_zero_count, header2.pos_zero_count, kFunc);
  header1.neg_zero_count = checkedSum(header1.neg_zero_count, header2.neg_zero_count, kFunc);
  header1.nan_count = checkedSum(header1.nan_count, header2.nan_count, kFunc);
  // The merged buffer always carries the 49-byte header it is written with.
  header1.header_length = core::common::kHeaderLength;
  HALVEX_LOG_INFO(mergeLogger(), kFunc, "mergeHeaders completed successfully");
  return header1;
}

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
                         HALVEX_LOG_INFO(log, kFunc, "Merging Trie16 Level1 index {}: {} + {}", i, a, b);
                       });
}

}  // namespace halvex::merge
