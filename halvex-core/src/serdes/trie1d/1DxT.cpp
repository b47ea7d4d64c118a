/*
 * Writes and reads the two-level trie of TrieNode13 over TrieNode13Level1 leaves, either whole
 * with its end marker or as a bare root record.
 */
#include "serdes/trie1d/1DxT.h"

#include "serdes/LevelWalk.h"
#include "serdes/trie1d/LevelIO.h"

using namespace halvex::core::serdes;

void serialize_1DxT(const TrieNode13& root, std::vector<uint8_t>& out, bool with_children) {
  writeRootPayload(root, out, with_children);
}

void serialize_1DxT_l1(const TrieNode13Level1& leaf, std::vector<uint8_t>& out) { writeNodeRecord(leaf, out); }

namespace {
constexpr halvex::core::common::SourceLoc kReadSite = HALVEX_LOG_SITE("deserialize_1DxT");
constexpr PayloadPolicy kPolicy{EndMarkerLog::kQuiet, &kReadSite, {&kReadSite, nullptr}};
}

std::unique_ptr<TrieNode13> deserialize_1DxT(const std::vector<uint8_t>& buffer, size_t& position,
                                             bool with_children, PayloadFault* fault) {
  // A bare root record has no leaves or end marker after it, so it must not reach readPayloadTree.
  // The root counts as level 0 of a path with 1 level below it.
  if (!with_children) return readLevelTree<1, TrieNode13>(buffer, position, kPolicy, 0, 1, false);
  return readPayloadTree<1, TrieNode13>(buffer, position, kPolicy, fault);
}

std::unique_ptr<TrieNode13Level1> deserialize_1DxT_l1(const std::vector<uint8_t>& buffer, size_t& position) {
  return readNodeRecord<TrieNode13Level1>(buffer, position);
}
