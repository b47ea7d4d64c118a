/*
 * Fills a trie from four columns with 8-bit codes and turns it into a buffer. For each row, the
 * loop run by fill4D calls Row4DxF::insert, which classifies the four values and passes the
 * resulting key, slot and mask to insertintoTrie_4D_4x8. Policy4DxF joins that fill to the payload
 * writer for runGeneration, while buildBuffer_4DxF serves callers that already hold a trie.
 */
#include "schema/trie4d/4DxF.h"

#include <stdexcept>

#include "common/BitCodec.h"
#include "common/ValueCodec.h"
#include "registry/ConfigTable.h"
#include "schema/GenerationRun.h"
#include "schema/SizeStop.h"
#include "schema/detail/NodeOps.h"
#include "schema/detail/RowStep.h"
#include "schema/trie4d/Insert4D.h"
#include "schema/trie4d/RowLoop4D.h"
#include "serdes/trie4d/4DxF.h"

namespace {

using halvex::core::schema::trie4d::Fill4D;

// Text for the log site of the row loop; the other sites in these functions use the plain function
// name.
constexpr const char* kRowLoop =
    "execCreateAndInsert_4D_4x8::<lambda_1>::()::<lambda_1>::()::<lambda_1>::()::<lambda_1>::operator ()";

// The table's codec: chunk and combine of the configuration.
using Codec4DxF = halvex::core::registry::ConfigRow<0x30>::Codec;

// The row step given to fill4D as a template argument: it carries the root type together with the
// insert to run for a row.
struct Row4DxF {
  using Root = Root4DxF;
  static void insert(const Fill4D<Root>& fill, double x1, double x2, double x3, double x4);
};

// Compiled once for the 256 row-loop instances.
HALVEX_NOINLINE void Row4DxF::insert(const Fill4D<Root>& fill, double x1, double x2, double x3, double x4) {
  // The values are already doubles here, so one body can serve each mix of the four element types
  // (4 * 4 * 4 * 4 = 256).
  const auto row = halvex::core::schema::classifyRow<Codec4DxF, 4>({x1, x2, x3, x4}, *fill.counts,
                                                                   fill.default_mode);
  // Four codes of 8 bits need at most 32 bits, so narrowing the key to uint32_t loses none of
  // them.
  insertintoTrie_4D_4x8(fill.root, static_cast<uint32_t>(row.key), row.slot, row.mask, fill.trie_size);
}

// Name, byte, root type and payload writer from the configuration table.
struct Policy4DxF : halvex::core::registry::ConfigRow<0x30> {
  static std::unique_ptr<Root> fill(const QuenArray* const* arrays, std::unique_ptr<SpecialValueCounts>& counts,
                                    uint64_t& trie_size, bool default_mode) {
    return execCreateAndInsert_4D_4x8(*arrays[0], *arrays[1], *arrays[2], *arrays[3], trie_size, counts,
                                      default_mode);
  }
  static void serialize(const Root& root, std::vector<uint8_t>& out) { write(root, out); }
};

}  // namespace

void insertintoTrie_4D_4x8(Root4DxF* root, uint32_t key, uint32_t slot, uint32_t mask, uint64_t* trieSize) {
  static constexpr halvex::core::common::SourceLoc kSite = HALVEX_LOG_SITE("insertintoTrie_4D_4x8");
  // The width 8 must agree with the codec that packed the key in Row4DxF::insert; another width
  // would cut the key in the middle of a code.
  halvex::core::schema::trie4d::insertTrie4D<8, true>(root, key, slot, mask, trieSize, kSite);
}

std::unique_ptr<Root4DxF> execCreateAndInsert_4D_4x8(const QuenArray& dim1, const QuenArray& dim2,
                                                     const QuenArray& dim3, const QuenArray& dim4,
                                                     uint64_t& trieSize, std::unique_ptr<SpecialValueCounts>& counts,
                                                     bool default_mode) {
  // The new root is returned by value, so unlike the three-dimensional fills this one replaces no
  // pointer of the caller.
  return halvex::core::schema::trie4d::fill4D<Row4DxF>(dim1, dim2, dim3, dim4, trieSize, counts, default_mode,
                                                       HALVEX_LOG_SITE(kRowLoop));
}

std::vector<uint8_t> buildBuffer_4DxF(const Root4DxF& root, uint64_t trieSize,
                                      const std::unique_ptr<SpecialValueCounts>& counts) {
  // counts is dereferenced here, so it must not be null, although the parameter type allows it.
  return halvex::core::schema::buildBuffer<Policy4DxF>(root, *counts, trieSize);
}

std::vector<uint8_t> generate_4DxF(const QuenArray& dim1, const QuenArray& dim2, const QuenArray& dim3,
                                   const QuenArray& dim4, bool default_mode) {
  // The order must match indexes 0 to 3 in Policy4DxF::fill. The entries only borrow the caller's
  // columns, which must stay alive until the call returns.
  const QuenArray* arrays[] = {&dim1, &dim2, &dim3, &dim4};
  return halvex::core::schema::runGeneration<Policy4DxF>(arrays, default_mode,
                                                        HALVEX_LOG_SITE("generate_4DxF"));
}

namespace halvex::core::schema::trie4d {

std::vector<uint8_t> Generator4DxF::generate(const std::vector<const QuenArray*>& arrays, bool default_mode) {
  // Must come before the indexing below, because operator[] of a vector has no bounds check: with
  // three entries, arrays[3] would read past the end.
  if (arrays.size() != 4) throw std::invalid_argument("Expected exactly 4 arrays for 4D generation");
  return generate_4DxF(*arrays[0], *arrays[1], *arrays[2], *arrays[3], default_mode);
}

}  // namespace halvex::core::schema::trie4d
