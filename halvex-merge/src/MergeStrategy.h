#pragma once
// MergeStrategy: the base of the per-configuration merges, with the steps they share (header merge, end marker,
// the 256-slot Fast node mergers) and the "halvex-merge" logger.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "common/Header.h"
#include "common/Logger.h"
#include "serdes/NodeTypes.h"

namespace halvex::merge {

// The "halvex-merge" logger, created on first use.
core::common::Logger mergeLogger();

class MergeStrategy {
 public:
  virtual ~MergeStrategy() = default;

  // Streams two complete buffers of the strategy's configuration into one merged buffer.
  virtual std::vector<uint8_t> merge(const std::vector<uint8_t>& buffer1, const std::vector<uint8_t>& buffer2) = 0;

  // header1 with the six counters summed; header_length is always 49. A sum above 2^32 - 1 throws.
  core::common::HalvexHeader mergeHeaders(core::common::HalvexHeader header1,
                                          const core::common::HalvexHeader& header2);
  void add_EOF(std::vector<uint8_t>& output);

  std::unique_ptr<TrieNode16> mergeTrieNode16(std::unique_ptr<TrieNode16> node1, std::unique_ptr<TrieNode16> node2);
  std::unique_ptr<TrieNode16Level1> mergeTrieNode16Level1(std::unique_ptr<TrieNode16Level1> node1,
                                                          std::unique_ptr<TrieNode16Level1> node2);

 protected:
  // The Fast levels shared by the Fast merges, under the name the streaming walk calls.
  std::unique_ptr<TrieNode16> mergeNodes(std::unique_ptr<TrieNode16> a, std::unique_ptr<TrieNode16> b) {
    return mergeTrieNode16(std::move(a), std::move(b));
  }
  std::unique_ptr<TrieNode16Level1> mergeNodes(std::unique_ptr<TrieNode16Level1> a,
                                               std::unique_ptr<TrieNode16Level1> b) {
    return mergeTrieNode16Level1(std::move(a), std::move(b));
  }
};

}  // namespace halvex::merge
