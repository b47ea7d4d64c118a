/*
 * Turns four equally long columns into a complete 4DxPc buffer, with Policy4DxPc tying the fill to
 * the payload writer for runGeneration. The fill is the shared template fill4D, specialised by
 * Row4DxPc, which supplies the root type and the static insert for a converted row. That insert
 * classifies the row and counts it in one root slot, then along a path whose depth follows from
 * the number of regular values.
 */
#include "halvex-core-internal/src/schema/trie4d/4DxPc.h"

#include <stdexcept>

#include "common/Logger.h"
#include "registry/ConfigTable.h"
#include "registry/GeneratorRegistry.h"
#include "halvex-core-internal/src/schema/CompactPath.h"
#include "schema/GenerationRun.h"
#include "schema/detail/RowStep.h"
#include "halvex-core-internal/src/schema/trie4d/CompactPayload4D.h"
#include "schema/trie4d/RowLoop4D.h"
#include "serdes/Bits.h"

using ::halvex::core::serdes::bumpSlot;

namespace halvex::core::internal::schema::trie4d {

namespace {

using ::halvex::core::schema::trie4d::Fill4D;

// The table's codec: 10-bit Precise codes and their combined keys.
using Codec = registry::ConfigRow<0x32>::Codec;

constexpr const char* kRowLoop =
    "halvex::core::internal::schema::trie4d::execCreateAndInsert_4D_5x8::<lambda_1>::()::<lambda_1>::()::"
    "<lambda_1>::()::<lambda_1>::operator ()";

// Below the root: 8 bits per level from the key's top; the last level takes the remaining 2, 4, 6 or 8.
void insertCompact4D(Root4DxPc& root, uint64_t key, uint32_t slot, uint32_t mask, uint64_t& trie_size) {
  if (slot > 4095) throw std::out_of_range("invalid bitset position");
  bumpSlot(root, slot);
  // Mask 16 has a popcount of 1, so masks above 15 are turned into 0 first and, like a row without
  // regular values, end at the root slot. The chunk widths of each case must add up to ten bits
  // per regular value.
  switch (mask > 15 ? 0 : popcount64(mask)) {
    case 1: countCompactPath<8, 2>(root, slot, key, trie_size); break;
    // Codes 321 and 386 pack to 352322. Both m values give 86, and the twelve p bits 000001000010
    // are cut after eight into 4 and 2.
    case 2: countCompactPath<8, 8, 4>(root, slot, key, trie_size); break;
    case 3: countCompactPath<8, 8, 8, 6>(root, slot, key, trie_size); break;
    // Codes 321, 386, 451 and 516 have m 5 to 8 and p 1 to 4. The m values fill the first two
    // levels as 86 and 120; the 24 p bits are cut across value boundaries into 4, 32 and 196.
    case 4: countCompactPath<8, 8, 8, 8, 8>(root, slot, key, trie_size); break;
    default: break;
  }
}

// The row step of the 256 row-loop instances (insertRows_4D_5x8: insertRows4D with this step).
struct Row4DxPc {
  using Root = Root4DxPc;
  static void insert(const Fill4D<Root>& fill, double x1, double x2, double x3, double x4);
};

// Classifies, codes, counts and inserts one converted row: compiled once.
HALVEX_NOINLINE void Row4DxPc::insert(const Fill4D<Root>& fill, double x1, double x2, double x3, double x4) {
  const auto row = ::halvex::core::schema::classifyRow<Codec, 4>({x1, x2, x3, x4}, *fill.counts, fill.default_mode);
  insertCompact4D(*fill.root, row.key, row.slot, row.mask, *fill.trie_size);
}

// Name, byte, dimensions and root type from the configuration table.
struct Policy4DxPc : registry::ConfigRow<0x32> {
  static std::unique_ptr<Root> fill(const QuenArray* const* arrays, std::unique_ptr<SpecialValueCounts>& counts,
                                    uint64_t& trie_size, bool default_mode) {
    return execCreateAndInsert_4D_5x8(*arrays[0], *arrays[1], *arrays[2], *arrays[3], &trie_size, counts,
                                      default_mode);
  }
  // The buffer needs true here: with false the subtrees and the end marker would be left out.
  static void serialize(const Root& root, std::vector<uint8_t>& out) { serialize_4DxPc(root, out, true); }
};

}  // namespace

// The key is 64 bits wide because four codes take 40 bits. A null root returns before trieSize is
// read; otherwise trieSize must point to a live counter.
void insertintoTrie_4D_5x8(Root4DxPc* root, uint64_t key, uint32_t slot, uint32_t mask, uint64_t* trieSize) {
  if (root == nullptr) {
    HALVEX_LOG_ERROR(common::coreLogger(), "halvex::core::internal::schema::trie4d::insertintoTrie_4D_5x8",
                     "Error: Root is null.");
    return;
  }
  insertCompact4D(*root, key, slot, mask, *trieSize);
}

std::unique_ptr<Root4DxPc> execCreateAndInsert_4D_5x8(const QuenArray& dim1, const QuenArray& dim2,
                                                      const QuenArray& dim3, const QuenArray& dim4,
                                                      uint64_t* trieSize,
                                                      std::unique_ptr<SpecialValueCounts>& specialCounts,
                                                      bool default_mode) {
  // The dereference gives fill4D the caller's own total, so the growth stays visible to the caller
  // after the return.
  return ::halvex::core::schema::trie4d::fill4D<Row4DxPc>(dim1, dim2, dim3, dim4, *trieSize, specialCounts,
                                                          default_mode, HALVEX_LOG_SITE(kRowLoop));
}

std::vector<uint8_t> generate_4DxPc(const QuenArray& dim1, const QuenArray& dim2, const QuenArray& dim3,
                                    const QuenArray& dim4, bool default_mode) {
  const QuenArray* arrays[] = {&dim1, &dim2, &dim3, &dim4};
  return ::halvex::core::schema::runGeneration<Policy4DxPc>(
      arrays, default_mode, HALVEX_LOG_SITE("halvex::core::internal::schema::trie4d::generate_4DxPc"));
}

std::vector<uint8_t> Generator4DxPc::generate(const std::vector<const QuenArray*>& arrays, bool default_mode) {
  // The count is checked before the indexing; the four pointers themselves must not be null.
  if (arrays.size() != 4) throw std::invalid_argument("Generator4DxPc requires exactly 4 input arrays");
  return generate_4DxPc(*arrays[0], *arrays[1], *arrays[2], *arrays[3], default_mode);
}

void registerGenerator4DxPc() {
  api::GeneratorRegistry::instance().add(common::kConfig4DxPc, registry::ConfigRow<0x32>::kParams,
                                         api::make_factory<Generator4DxPc>());
}

}  // namespace halvex::core::internal::schema::trie4d
