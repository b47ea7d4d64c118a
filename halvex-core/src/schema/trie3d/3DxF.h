#pragma once
// 3DxF generation (wire 0x20): three columns into a RootNode3D trie with up to three Fast levels
// (Node256, TrieNode16, TrieNode16Level1) keyed by the 8-bit codes of each row's regular values.

#include <cstdint>
#include <memory>
#include <vector>

#include "common/QuenArray.h"
#include "common/SpecialValueCounts.h"
#include "registry/HalvexGenerator.h"
#include "serdes/NodeTypes.h"

// One complete 3DxF buffer of the three columns (equal lengths; std::invalid_argument otherwise).
std::vector<uint8_t> generate_3DxF(const QuenArray& dim1, const QuenArray& dim2, const QuenArray& dim3,
                                   bool default_mode);

// The fill: checks the lengths, creates the root in `root` (adding its weight to `trieSize`) and inserts every
// row, counting special values into `specialCounts`. Stops after the first row that takes `trieSize` above
// kTrieSizeThreshold (three error lines; the partial trie is kept). Returns `root`.
std::unique_ptr<Root3DxF>& execCreateAndInsert_3D_888(std::unique_ptr<Root3DxF>& root, const QuenArray& dim1,
                                                      const QuenArray& dim2, const QuenArray& dim3,
                                                      uint64_t& trieSize,
                                                      std::unique_ptr<SpecialValueCounts>& specialCounts,
                                                      bool default_mode);

// Inserts one row: root slot `slot` (0..511), regular mask `mask`, `key` of the regular values' codes.
// Logs "Root is null." for a null root; std::out_of_range "invalid bitset position" for a slot above 511 or a
// one-value key above 255.
void insertintoTrie_3D_888(Root3DxF* root, uint32_t key, uint32_t slot, uint32_t mask, uint64_t* trieSize);

// Header, payload of the trie and end marker; reserves trieSize + 49 bytes.
std::vector<uint8_t> buildBuffer_3DxF(const Root3DxF& root, const SpecialValueCounts& counts, uint64_t trieSize);

namespace halvex::core::schema::trie3d {

class Generator3DxF final : public api::HalvexGenerator {
 public:
  ~Generator3DxF() override = default;
  // Exactly three arrays; std::invalid_argument "Expected exactly 3 arrays for 3D generation" otherwise.
  std::vector<uint8_t> generate(const std::vector<const QuenArray*>& arrays, bool default_mode) override;
};

}  // namespace halvex::core::schema::trie3d
