/*
 * Writes and reads the two-dimensional trie whose subtrees reuse the TrieNode16 nodes of 1DxF. How
 * deep a subtree goes depends on how many values of its root slot are regular.
 */
#include "serdes/trie2d/2DxF.h"

#include "serdes/trie1d/1DxF.h"
#include "serdes/trie1d/LevelIO.h"
#include "serdes/LevelWalk.h"

using namespace halvex::core::serdes;

void serialize_2DxF(const Root2DxF& root, std::vector<uint8_t>& out, bool with_children) {
  writeRootPayload(root, out, with_children);
}

// Adds no end marker even with children: a subtree sits inside a larger payload, whose root writer
// appends the single marker last.
void serializeTrieNode16(const TrieNode16& node, std::vector<uint8_t>& out, bool with_children) {
  writeLevel(node, out, with_children);
}

namespace {
constexpr halvex::core::common::SourceLoc kReadSite = HALVEX_LOG_SITE("deserialize_2DxF");
constexpr PayloadPolicy kPolicy{EndMarkerLog::kNotFound, &kReadSite, {nullptr, nullptr}};
}

std::unique_ptr<Root2DxF> deserialize_2DxF(const std::vector<uint8_t>& buffer, size_t& position,
                                           PayloadFault* fault) {
  return readPayloadTree<2, Root2DxF>(buffer, position, kPolicy, fault);
}

std::unique_ptr<TrieNode16> deserialize_2DxF_l1(const std::vector<uint8_t>& buffer, size_t& position, int depth,
                                                bool with_children) {
  return readLevelTree<2, TrieNode16>(buffer, position, kPolicy, 1, depth, with_children);
}
