/*
 * Binds the shared three-column fill and insert templates to the 8-bit codec and offers them as
 * free functions and as a generator class. A generate call goes through runGeneration, to which
 * Policy3DxF supplies the fill and the payload writer. The trie, its running size and the
 * special-value counts are built up together during the fill, and the size then goes to
 * buildBuffer with the finished trie.
 */
#include "schema/trie3d/3DxF.h"

#include <stdexcept>

#include "common/BitCodec.h"
#include "common/ValueCodec.h"
#include "registry/ConfigTable.h"
#include "schema/GenerationRun.h"
#include "schema/trie3d/Insert3D.h"

namespace {

using halvex::core::schema::trie3d::Codec3DxF;

struct Policy3DxF : halvex::core::registry::ConfigRow<0x20> {
  static std::unique_ptr<Root> fill(const QuenArray* const* arrays, std::unique_ptr<SpecialValueCounts>& counts,
                                    uint64_t& trie_size, bool default_mode) {
    // Starts empty because fill3D creates the root itself, after its length check: unequal columns
    // throw before a node exists or trie_size changes.
    std::unique_ptr<Root> root;
    execCreateAndInsert_3D_888(root, *arrays[0], *arrays[1], *arrays[2], trie_size, counts, default_mode);
    return root;
  }
  static void serialize(const Root& root, std::vector<uint8_t>& out) { write(root, out); }
};

}  // namespace

void insertintoTrie_3D_888(Root3DxF* root, uint32_t key, uint32_t slot, uint32_t mask, uint64_t* trieSize) {
  static constexpr halvex::core::common::SourceLoc kSite = HALVEX_LOG_SITE("insertintoTrie_3D_888");
  // The mask gives the depth and the key is read from the top code down. With mask 5 and key
  // 0x0203 there are two levels: code 2 is counted below the slot, then code 3 below that.
  halvex::core::schema::trie3d::insertTrie3D<Codec3DxF>(root, key, slot, mask, trieSize, kSite);
}

std::unique_ptr<Root3DxF>& execCreateAndInsert_3D_888(std::unique_ptr<Root3DxF>& root, const QuenArray& dim1,
                                                      const QuenArray& dim2, const QuenArray& dim3, uint64_t& trieSize,
                                                      std::unique_ptr<SpecialValueCounts>& specialCounts, bool default_mode) {
  // The second site is used only when specialCounts is null, because only then do rows pass
  // through insertTrie3D.
  return halvex::core::schema::trie3d::fill3D<Codec3DxF>(root, dim1, dim2, dim3, trieSize, specialCounts,
                                                          default_mode, HALVEX_LOG_SITE("insertRows_3D_888"),
                                                          HALVEX_LOG_SITE("insertintoTrie_3D_888"));
}

std::vector<uint8_t> buildBuffer_3DxF(const Root3DxF& root, const SpecialValueCounts& counts, uint64_t trieSize) {
  return halvex::core::schema::buildBuffer<Policy3DxF>(root, counts, trieSize);
}

std::vector<uint8_t> generate_3DxF(const QuenArray& dim1, const QuenArray& dim2, const QuenArray& dim3,
                                   bool default_mode) {
  // Column order shapes the trie: classes 1, 2, 3 give root slot 1 * 64 + 2 * 8 + 3 = 83, so
  // swapping columns moves rows to other slots.
  const QuenArray* arrays[] = {&dim1, &dim2, &dim3};
  return halvex::core::schema::runGeneration<Policy3DxF>(arrays, default_mode,
                                                        HALVEX_LOG_SITE("generate_3DxF"));
}

namespace halvex::core::schema::trie3d {

std::vector<uint8_t> Generator3DxF::generate(const std::vector<const QuenArray*>& arrays, bool default_mode) {
  if (arrays.size() != 3) throw std::invalid_argument("Expected exactly 3 arrays for 3D generation");
  return generate_3DxF(*arrays[0], *arrays[1], *arrays[2], default_mode);
}

}  // namespace halvex::core::schema::trie3d
