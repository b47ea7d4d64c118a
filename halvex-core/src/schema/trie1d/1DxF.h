#pragma once
// 1DxF generator: one column into a 16-bit-key histogram (TrieNode16 root).
// 16-bit key: root slot bits 15..8, TrieNode16Level1 slot bits 7..0.

#include <cstdint>
#include <memory>
#include <vector>

#include "common/QuenArray.h"
#include "common/SpecialValueCounts.h"
#include "registry/HalvexGenerator.h"
#include "schema/trie1d/RowLoop1D.h"
#include "serdes/NodeTypes.h"

// The whole buffer of one column.
std::vector<uint8_t> generate_1DxF(const QuenArray& array, bool default_mode);

// Fill: creates the root (trie size 3104) and inserts every regular value; special values are only counted.
std::unique_ptr<TrieNode16> execCreateAndInsert_TrieNode16(SpecialValueCounts& counts, uint64_t& trieSize,
                                                           const QuenArray& array, bool default_mode);

// Counts one regular value (bit pattern of its double) along its key's path.
HALVEX_FORCEINLINE void insertintoTrieNode16(TrieNode16& root, uint64_t value, uint64_t& trieSize,
                                          bool default_mode) {
  countKeyPath<8, 8>(root, encode_key_16b(value, default_mode), trieSize);
}

// Row loop, one instance per element type.
template <class T>
inline constexpr auto insertRows_TrieNode16 =
    &halvex::core::schema::trie1d::insertRows1D<insertintoTrieNode16, TrieNode16, T>;

// Output step: header and serialized trie.
std::vector<uint8_t> buildBuffer_1DxF(const TrieNode16& root, const SpecialValueCounts& counts, uint64_t trieSize);

namespace halvex::core::schema::trie1d {

class Generator1DxF : public api::HalvexGenerator {
 public:
  ~Generator1DxF() override = default;
  std::vector<uint8_t> generate(const std::vector<const QuenArray*>& arrays, bool default_mode) override;
};

}  // namespace halvex::core::schema::trie1d
