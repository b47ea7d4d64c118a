/*
 * Writes and reads the two-level trie of TrieNode16 over TrieNode16Level1 leaves. Node type and
 * error policy are fixed here; the walk over the bytes is left to shared templates.
 */
#include "serdes/trie1d/1DxF.h"

#include "serdes/LevelWalk.h"
#include "serdes/trie1d/LevelIO.h"

using namespace halvex::core::serdes;

// Pass with_children true for bytes meant for deserialize_1DxF, which goes on to read the leaves
// and the end marker.
void serialize_1DxF(const TrieNode16& root, std::vector<uint8_t>& out, bool with_children) {
  writeRootPayload(root, out, with_children);
}

void serializeTrieNode16Level1(const TrieNode16Level1& leaf, std::vector<uint8_t>& out) {
  writeNodeRecord(leaf, out);
}

namespace {
constexpr halvex::core::common::SourceLoc kReadSite = HALVEX_LOG_SITE("deserialize_1DxF");
constexpr PayloadPolicy kPolicy{EndMarkerLog::kQuiet, &kReadSite, {&kReadSite, nullptr}};
}

std::unique_ptr<TrieNode16> deserialize_1DxF(const std::vector<uint8_t>& buffer, size_t& position,
                                             PayloadFault* fault) {
  return readPayloadTree<1, TrieNode16>(buffer, position, kPolicy, fault);
}

std::unique_ptr<TrieNode16Level1> deserializeTrieNode16Level1(const std::vector<uint8_t>& buffer, size_t& position) {
  return readNodeRecord<TrieNode16Level1>(buffer, position);
}
