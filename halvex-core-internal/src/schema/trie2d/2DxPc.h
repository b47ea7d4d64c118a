#pragma once
// 2DxPc generation (wire 0x12): two columns coded as for 2DxP (classes, 10-bit Precise codes), kept in a
// RootNode2D trie whose levels are TrieNode20 (8 bits), TrieNode20Level1 (6) and TrieNode20Level2 (6), written
// as the compact payload. Reached only through the registry.

#include <cstdint>
#include <memory>
#include <vector>

#include "common/QuenArray.h"
#include "common/SpecialValueCounts.h"
#include "registry/HalvexGenerator.h"
#include "serdes/NodeTypes.h"

namespace halvex::core::internal::schema::trie2d {

// One complete 2DxPc buffer: header, compact payload, end marker.
std::vector<uint8_t> generate_2d_866(const QuenArray& dim1, const QuenArray& dim2, bool default_mode);

// The fill: std::invalid_argument "Dimensions must be of equal length" before anything exists; then the root
// (776 added to `trie_size`) and every row, special values counted into `counts`. Stops after the first row
// that takes `trie_size` above kTrieSizeThreshold (three error lines; the partial trie is returned).
std::unique_ptr<Root2DxPc> execCreateAndInsert_2D_20(const QuenArray& dim1, const QuenArray& dim2,
                                                     uint64_t& trie_size,
                                                     std::unique_ptr<SpecialValueCounts>& counts,
                                                     bool default_mode);

// Inserts one row: root slot `slot` (0..63), regular mask `mask` (dimension 1 in bit 1), `key` of the regular
// values' codes. Logs "Root is null in insertintoTLETrie_2D." for a null root; std::out_of_range for a slot
// of 64 or more.
void insertintoTLETrie_2D(Root2DxPc* root, uint32_t key, uint32_t slot, uint32_t mask, uint64_t* trie_size);

class Generator2DxPc final : public api::HalvexGenerator {
 public:
  ~Generator2DxPc() override = default;
  // Exactly two arrays; std::invalid_argument "Generator2DxPc requires exactly 2 input arrays" otherwise.
  std::vector<uint8_t> generate(const std::vector<const QuenArray*>& arrays, bool default_mode) override;
};

// Registers 0x12 with its descriptor and a factory of Generator2DxPc; run once at load (LoadTimeRegistration).
void registerGenerator2DxPc();

}  // namespace halvex::core::internal::schema::trie2d
