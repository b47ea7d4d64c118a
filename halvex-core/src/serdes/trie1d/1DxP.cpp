/*
 * Writes and reads the three-level trie rooted at TrieNode20. Records go depth first, so a level-1
 * node and its leaves form one contiguous run that the _l1 pair can handle alone; the end marker
 * belongs to the root pair.
 */
#include "serdes/trie1d/1DxP.h"

#include "serdes/LevelWalk.h"
#include "serdes/trie1d/LevelIO.h"

using namespace halvex::core::serdes;

void serialize_1DxP(const TrieNode20& root, std::vector<uint8_t>& out, bool with_children) {
  writeRootPayload(root, out, with_children);
}

void serialize_1DxP_l1(const TrieNode20Level1& node, std::vector<uint8_t>& out, bool with_children) {
  writeLevel(node, out, with_children);
}

void serialize_1DxP_l2(const TrieNode20Level2& leaf, std::vector<uint8_t>& out) { writeNodeRecord(leaf, out); }

namespace {
constexpr halvex::core::common::SourceLoc kReadSite = HALVEX_LOG_SITE("deserialize_1DxP");
constexpr halvex::core::common::SourceLoc kLevel1Site = HALVEX_LOG_SITE("deserialize_1DxP_l1");
constexpr PayloadPolicy kPolicy{EndMarkerLog::kRepeated, &kReadSite, {&kReadSite, &kLevel1Site}};
}

std::unique_ptr<TrieNode20> deserialize_1DxP(const std::vector<uint8_t>& buffer, size_t& position,
                                             PayloadFault* fault) {
  return readPayloadTree<1, TrieNode20>(buffer, position, kPolicy, fault);
}

std::unique_ptr<TrieNode20Level1> deserialize_1DxP_l1(const std::vector<uint8_t>& buffer, size_t& position,
                                                      bool with_children) {
  // Level 1 of a path with 2 levels below the root, so the TrieNode20Level2 leaves end it. A node
  // written without children must be read without them too, or the bytes after it would be taken
  // for leaves.
  return readLevelTree<1, TrieNode20Level1>(buffer, position, kPolicy, 1, 2, with_children);
}

std::unique_ptr<TrieNode20Level2> deserialize_1DxP_l2(const std::vector<uint8_t>& buffer, size_t& position) {
  return readNodeRecord<TrieNode20Level2>(buffer, position);
}
