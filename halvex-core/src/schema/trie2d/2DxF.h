#pragma once
// 2DxF generator: two columns into a trie RootNode2D -> TrieNode16 -> TrieNode16Level1.
// Root slot: the two value classes; below it one level per regular value, keyed by the 8-bit Fast codes
// (one regular value: its code; two: their 16-bit combined key, top 8 bits first).

#include <cstdint>
#include <memory>
#include <vector>

#include "common/BitCodec.h"
#include "common/QuenArray.h"
#include "common/SpecialValueCounts.h"
#include "common/ValueCodec.h"
#include "registry/HalvexGenerator.h"
#include "schema/detail/RowCodec.h"
#include "schema/trie2d/RowLoop2D.h"
#include "serdes/NodeTypes.h"

// The whole buffer of two columns.
std::vector<uint8_t> generate_2DxF(const QuenArray& dim1, const QuenArray& dim2, bool default_mode);

// Fill: logs "Length of Dimension-1 and Dimension-2 is not equal" when the lengths differ and then inserts
// the rows both columns have; otherwise every row.
std::unique_ptr<Root2DxF> execCreateAndInsert_2D(const QuenArray& dim1, const QuenArray& dim2, uint64_t& trieSize,
                                                 std::unique_ptr<SpecialValueCounts>& counts, bool default_mode);

// Counts one row: root slot 0-63, regular mask 0-3 (dimension 1 in bit 1). A null root is logged and the row
// dropped; a slot of 64 or more, or a one-value key wider than 8 bits, throws std::out_of_range.
void insertintoTLETrie_2D_88(Root2DxF* root, uint32_t key, uint32_t slot, uint32_t mask, uint64_t* trieSize);

// Output step: header and serialized trie.
std::vector<uint8_t> buildBuffer_2DxF(const Root2DxF& root, const SpecialValueCounts& counts, uint64_t trieSize);

namespace halvex::core::schema::trie2d {

// The row's codec and root, with the fill's choices.
struct Codec2DxF : RowCodec<0x10> {
  static constexpr bool kFlatCounts = true;  // flat arrays of 2^16 counts per slot
  // The fill's root is never null, so its rows skip the null test of insertintoTLETrie_2D_88.
  HALVEX_FORCEINLINE static void insert(Root& root, uint32_t key, uint32_t slot, uint32_t mask,
                                        uint64_t& trie_size) {
    insertTLE2D<kBits>(root, key, slot, mask, trie_size);
  }
};

class Generator2DxF : public api::HalvexGenerator {
 public:
  ~Generator2DxF() override = default;
  std::vector<uint8_t> generate(const std::vector<const QuenArray*>& arrays, bool default_mode) override;
};

}  // namespace halvex::core::schema::trie2d

// Row loop, one instance per pair of element types.
template <class T1, class T2>
inline constexpr auto insertRows_2D =
    &halvex::core::schema::trie2d::insertRows2D<halvex::core::schema::trie2d::Codec2DxF, T1, T2>;
