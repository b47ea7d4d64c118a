#pragma once
// 4DxF generation (wire 0x30): four columns into a RootNode4D trie with up to four Fast levels
// (Node256, Node256, TrieNode16, TrieNode16Level1) keyed by the 8-bit codes of each row's regular values.

#include <cstdint>
#include <memory>
#include <vector>

#include "common/QuenArray.h"
#include "common/SpecialValueCounts.h"
#include "registry/HalvexGenerator.h"
#include "serdes/NodeTypes.h"

// One complete 4DxF buffer of the four columns (equal lengths; std::invalid_argument otherwise).
std::vector<uint8_t> generate_4DxF(const QuenArray& dim1, const QuenArray& dim2, const QuenArray& dim3,
                                   const QuenArray& dim4, bool default_mode);

// The fill: checks the lengths, creates the root (adding its 49664 bytes to `trieSize`) and inserts every row,
// counting special values into `counts`. Stops after the first row that takes `trieSize` above
// kTrieSizeThreshold (three error lines; the partial trie is kept).
std::unique_ptr<Root4DxF> execCreateAndInsert_4D_4x8(const QuenArray& dim1, const QuenArray& dim2,
                                                     const QuenArray& dim3, const QuenArray& dim4,
                                                     uint64_t& trieSize, std::unique_ptr<SpecialValueCounts>& counts,
                                                     bool default_mode);

// Inserts one row: root slot `slot` (0..4095), regular mask `mask` (one level per set bit), `key` of the regular
// values' codes, cut into 8-bit chunks from the top of its 8 * depth bits. Logs "Root is null." for a null root;
// std::out_of_range "invalid bitset position" for a slot above 4095 or a one-value key above 255 (the root slot
// and the level-1 node are then already counted). A mask above 15 counts the root slot only.
void insertintoTrie_4D_4x8(Root4DxF* root, uint32_t key, uint32_t slot, uint32_t mask, uint64_t* trieSize);

// Header, payload of the trie and end marker; reserves trieSize + 49 bytes.
std::vector<uint8_t> buildBuffer_4DxF(const Root4DxF& root, uint64_t trieSize,
                                      const std::unique_ptr<SpecialValueCounts>& counts);

namespace halvex::core::schema::trie4d {

class Generator4DxF final : public api::HalvexGenerator {
 public:
  ~Generator4DxF() override = default;
  // Exactly four arrays; std::invalid_argument "Expected exactly 4 arrays for 4D generation" otherwise.
  std::vector<uint8_t> generate(const std::vector<const QuenArray*>& arrays, bool default_mode) override;
};

}  // namespace halvex::core::schema::trie4d
