/*
 * Writes a 2DxPc trie, or the part below one node, through the shared level writers.
 */
#include "halvex-core-internal/src/schema/trie2d/CompactPayload2D.h"

#include "serdes/trie1d/LevelIO.h"

using namespace halvex::core::serdes;

void serialize_2DxPc(const Root2DxPc& root, std::vector<uint8_t>& out) { writeRootPayload(root, out, true); }

void serialize_2DxPc_l1(const TrieNode20& node, std::vector<uint8_t>& out) { writeSubtree(node, out); }

void serialize_2DxPc_l2(const TrieNode20Level1& node, std::vector<uint8_t>& out) { writeSubtree(node, out); }

// A leaf has no level below it, so its own record is the whole output.
void serialize_2DxPc_l3(const TrieNode20Level2& leaf, std::vector<uint8_t>& out) { writeNodeRecord(leaf, out); }
