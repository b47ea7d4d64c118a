/*
 * Builds the buffer of one column from a three-level trie with 20-bit keys. Policy1DxP ties the
 * root and codec of its table row to the fill and the serializer, and generate_1DxP hands it to
 * runGeneration. The fill writes the special counts and the trie size; buildBuffer_1DxP only reads
 * them.
 */
#include "schema/trie1d/1DxP.h"

#include <stdexcept>

#include "registry/ConfigTable.h"
#include "schema/GenerationRun.h"

namespace {

struct Policy1DxP : halvex::core::registry::ConfigRow<0x02> {
  static std::unique_ptr<Root> fill(const QuenArray* const* arrays, SpecialValueCounts& counts, uint64_t& trie_size,
                                    bool default_mode) {
    return execCreateAndInsert_TrieNode20(counts, trie_size, *arrays[0], default_mode);
  }
  static void serialize(const Root& root, std::vector<uint8_t>& out) { write(root, out); }
};

}  // namespace

std::unique_ptr<TrieNode20> execCreateAndInsert_TrieNode20(SpecialValueCounts& counts, uint64_t& trieSize,
                                                           const QuenArray& array, bool default_mode) {
  using halvex::core::schema::trie1d::fill1D;
  // The histogram starts at 131072 rows (131072 * 8 = 2^20 keys) and uses KeyCounts8x3, as the key
  // is wider than 16 bits. The cut must stay that of insertintoTrieNode20, which fills shorter
  // columns.
  return fill1D<insertintoTrieNode20, Policy1DxP::Root, &Policy1DxP::Codec::encode, 8, 6, 6>(
      counts, trieSize, array, default_mode);
}

std::vector<uint8_t> buildBuffer_1DxP(const TrieNode20& root, const SpecialValueCounts& counts, uint64_t trieSize) {
  return halvex::core::schema::buildBuffer<Policy1DxP>(root, counts, trieSize);
}

std::vector<uint8_t> generate_1DxP(const QuenArray& array, bool default_mode) {
  const QuenArray* arrays[] = {&array};
  return halvex::core::schema::runGeneration<Policy1DxP>(arrays, default_mode,
                                                        HALVEX_LOG_SITE("generate_1DxP"));
}

namespace halvex::core::schema::trie1d {

std::vector<uint8_t> Generator1DxP::generate(const std::vector<const QuenArray*>& arrays, bool default_mode) {
  // Has to come before arrays[0] is read, which an empty vector does not have.
  if (arrays.size() != 1) throw std::invalid_argument("Expected exactly 1 array for 1D generation");
  return generate_1DxP(*arrays[0], default_mode);
}

}  // namespace halvex::core::schema::trie1d
