/*
 * Offers two routes to a 10-bit three-column buffer. generate_3DxP counts the rows into bins with
 * fillBins3D and writes the payload from those bins, while the create, insert and buildBuffer
 * functions work on a real Root3DxP trie. Each route has its own policy over the same
 * configuration row, and the two differ in what they take as Root.
 */
#include "schema/trie3d/3DxP.h"

#include <stdexcept>

#include "common/BitCodec.h"
#include "common/ValueCodec.h"
#include "registry/ConfigTable.h"
#include "schema/GenerationRun.h"
#include "schema/detail/BinFill3D.h"
#include "schema/trie3d/Insert3D.h"

namespace {

using halvex::core::schema::trie3d::Bins3D;
using halvex::core::schema::trie3d::Codec3DxP;

// buildBuffer of a trie.
struct TriePolicy3DxP : halvex::core::registry::ConfigRow<0x21> {
  static void serialize(const Root& root, std::vector<uint8_t>& out) { write(root, out); }
};

// generate: the counted fill and the payload of its bins.
struct Policy3DxP : halvex::core::registry::ConfigRow<0x21> {
  using Root = Bins3D<Codec3DxP>;  // the counted bins stand for the root
  // Takes the counts by reference, not as a unique_ptr as the 8-bit policy does, so there is no
  // case of absent counts to handle on this route.
  static std::unique_ptr<Root> fill(const QuenArray* const* arrays, SpecialValueCounts& counts, uint64_t& trie_size,
                                    bool default_mode) {
    return halvex::core::schema::trie3d::fillBins3D<Codec3DxP>(*arrays[0], *arrays[1], *arrays[2], trie_size, counts,
                                                               default_mode,
                                                               HALVEX_LOG_SITE("insertRows_3D_3x10"));
  }
  static void serialize(const Root& bins, std::vector<uint8_t>& out) {
    halvex::core::schema::trie3d::writeBins3D(bins, out);
  }
};

}  // namespace

void insertintoTrie_3D_3x10(Root3DxP* root, uint32_t key, uint32_t slot, uint32_t mask, uint64_t* trieSize) {
  // Read only when root is null; the row is then logged and dropped, with trieSize unchanged.
  static constexpr halvex::core::common::SourceLoc kSite = HALVEX_LOG_SITE("insertintoTrie_3D_3x10");
  // With mask 7, key 1050627 (1 << 20 | 2 << 10 | 3) splits into codes 1, 2 and 3. The row is
  // counted in the root slot and once on each of the three levels below.
  halvex::core::schema::trie3d::insertTrie3D<Codec3DxP>(root, key, slot, mask, trieSize, kSite);
}

std::unique_ptr<Root3DxP>& execCreateAndInsert_3D_3x10(std::unique_ptr<Root3DxP>& root, const QuenArray& dim1,
                                                       const QuenArray& dim2, const QuenArray& dim3, uint64_t& trieSize,
                                                       std::unique_ptr<SpecialValueCounts>& specialCounts, bool default_mode) {
  // Adds to trieSize without resetting it, so the caller must pass zero to get the size of this
  // trie alone. A root already held in `root` is replaced.
  return halvex::core::schema::trie3d::fill3D<Codec3DxP>(root, dim1, dim2, dim3, trieSize, specialCounts,
                                                          default_mode, HALVEX_LOG_SITE("insertRows_3D_3x10"),
                                                          HALVEX_LOG_SITE("insertintoTrie_3D_3x10"));
}

std::vector<uint8_t> buildBuffer_3DxP(const Root3DxP& root, const SpecialValueCounts& counts, uint64_t trieSize) {
  // Needs TriePolicy3DxP: the Root of Policy3DxP is the bins type, so its serialize cannot take a
  // Root3DxP.
  return halvex::core::schema::buildBuffer<TriePolicy3DxP>(root, counts, trieSize);
}

std::vector<uint8_t> generate_3DxP(const QuenArray& dim1, const QuenArray& dim2, const QuenArray& dim3,
                                   bool default_mode) {
  const QuenArray* arrays[] = {&dim1, &dim2, &dim3};
  return halvex::core::schema::runGeneration<Policy3DxP>(arrays, default_mode,
                                                        HALVEX_LOG_SITE("generate_3DxP"));
}

namespace halvex::core::schema::trie3d {

std::vector<uint8_t> Generator3DxP::generate(const std::vector<const QuenArray*>& arrays, bool default_mode) {
  // Longer lists are refused as well as shorter ones, since extra columns would otherwise be
  // dropped silently.
  if (arrays.size() != 3) throw std::invalid_argument("Expected exactly 3 arrays for 3D generation");
  return generate_3DxP(*arrays[0], *arrays[1], *arrays[2], default_mode);
}

}  // namespace halvex::core::schema::trie3d
