#pragma once
// 4DxP generation (wire 0x31): four columns into a RootNode4D trie with up to four Precise levels
// (Node1024, Node1024, Node1024, Leaf1024) keyed by the 10-bit codes of each row's regular values.

#include <cstdint>
#include <memory>
#include <vector>

#include "common/QuenArray.h"
#include "common/SpecialValueCounts.h"
#include "registry/HalvexGenerator.h"
#include "schema/trie4d/Nodes4D.h"
#include "serdes/NodeTypes.h"

// One complete 4DxP buffer of the four columns (equal lengths; std::invalid_argument otherwise).
std::vector<uint8_t> generate_4DxP(const QuenArray& dim1, const QuenArray& dim2, const QuenArray& dim3,
                                   const QuenArray& dim4, bool default_mode);

// The fill: checks the lengths, creates the root (adding its 49664 bytes to `trieSize`) and inserts every row,
// counting special values into `counts`. Stops after the first row that takes `trieSize` above
// kTrieSizeThreshold (three error lines; the partial trie is kept).
std::unique_ptr<Root4DxP> execCreateAndInsert_4D_4x10(const QuenArray& dim1, const QuenArray& dim2,
                                                      const QuenArray& dim3, const QuenArray& dim4,
                                                      uint64_t& trieSize, std::unique_ptr<SpecialValueCounts>& counts,
                                                      bool default_mode);

// Inserts one row: root slot `slot` (0..4095), regular mask `mask` (one level per set bit), `key` of the regular
// values' codes, cut into 10-bit chunks from the top of its 10 * depth bits. Logs "Root is null." for a null
// root; std::out_of_range "invalid bitset position" for a slot above 4095. A mask above 15 counts the root slot
// only.
void insertintoTrie_4D_4x10(Root4DxP* root, uint64_t key, uint32_t slot, uint32_t mask, uint64_t* trieSize);

// Header, payload of the trie and end marker; reserves trieSize + 49 bytes.
std::vector<uint8_t> buildBuffer_4DxP(const Root4DxP& root, uint64_t trieSize, const SpecialValueCounts& counts);

namespace halvex::core::schema::trie4d {

class Generator4DxP final : public api::HalvexGenerator {
 public:
  ~Generator4DxP() override = default;
  // Exactly four arrays; std::invalid_argument "Expected exactly 4 arrays for 4D generation" otherwise.
  std::vector<uint8_t> generate(const std::vector<const QuenArray*>& arrays, bool default_mode) override;
};

}  // namespace halvex::core::schema::trie4d
