/*
 * Turns three equally long columns into a complete 3DxPc buffer. Generator3DxPc checks the array
 * count, and runGeneration works through Policy3DxPc, whose fill step builds the trie and whose
 * serialize step writes it. The row loop belongs to dispatchRows3D; it is given a small callable,
 * RowStep3D5x6, that carries the shared Rows3D5x6 state into the one function that classifies and
 * inserts a row.
 */
#include "halvex-core-internal/src/schema/trie3d/3DxPc.h"

#include <stdexcept>

#include "common/BitCodec.h"
#include "common/ValueCodec.h"
#include "registry/ConfigTable.h"
#include "registry/ConfigWire.h"
#include "registry/GeneratorRegistry.h"
#include "halvex-core-internal/src/schema/CompactPath.h"
#include "schema/GenerationRun.h"
#include "schema/SizeStop.h"
#include "schema/detail/RowStep.h"
#include "halvex-core-internal/src/schema/trie3d/CompactPayload3D.h"
#include "schema/trie3d/RowLoop3D.h"
#include "serdes/Bits.h"

using ::halvex::core::serdes::bumpSlot;
using ::halvex::core::serdes::makeZeroNode;

namespace halvex::core::internal::schema::trie3d {

namespace {

// The table's codec: 10-bit Precise codes and their combined keys.
using Codec = registry::ConfigRow<0x22>::Codec;

constexpr const char* kRowLoop =
    "halvex::core::internal::schema::trie3d::execCreateAndInsert3D5x6::<lambda_1>::()::<lambda_1>::()::<lambda_1>::"
    "operator ()";

// Below the root: one regular value 6 + 4 bits, two 6 + 6 + 6 + 2, three five chunks of 6.
void insertCompact3D(Root3DxPc& root, uint64_t key, uint32_t slot, uint32_t mask, uint64_t& trie_size) {
  if (slot > 511) throw std::out_of_range("invalid bitset position");
  bumpSlot(root, slot);
  // The number of regular values alone fixes the key width, 10 bits each, so masks 1, 2 and 4
  // share one path shape. The guard is needed because mask 8 has a popcount of 1 and would
  // otherwise be walked as a one-value row; it now gets no path, like mask 0.
  switch (mask > 7 ? 0 : popcount64(mask)) {
    // Code 321 is 0101000001 in binary and splits into 20 and 1.
    case 1: countCompactPath<6, 4>(root, slot, key, trie_size); break;
    // Chunks do not line up with fields here: the first takes one whole m and the top two bits of
    // the other, the last only the low two bits of the second p.
    case 2: countCompactPath<6, 6, 6, 2>(root, slot, key, trie_size); break;
    // Codes 321, 386 and 451 have m 5, 6, 7 and p 1, 2, 3. The twelve m bits give 21 and 39, then
    // each p fills a level of its own: 1, 2, 3.
    case 3: countCompactPath<6, 6, 6, 6, 6>(root, slot, key, trie_size); break;
    default: break;
  }
}

// What every row of one fill shares.
struct Rows3D5x6 {
  Root3DxPc* root;
  uint64_t* trie_size;
  const std::unique_ptr<SpecialValueCounts>* counts;
  bool default_mode;
};

// Classifies, codes, counts and inserts one converted row: compiled once, called by all 64 row-loop instances.
HALVEX_NOINLINE void insertRow3D5x6(const Rows3D5x6& rows, double v1, double v2, double v3) {
  const auto row = ::halvex::core::schema::classifyRow<Codec, 3>({v1, v2, v3}, *rows.counts, rows.default_mode);
  insertCompact3D(*rows.root, row.key, row.slot, row.mask, *rows.trie_size);
}

// The row step of the row loop insertRows3D5x6 (the 64 instances of insertRows3D with this step).
struct RowStep3D5x6 {
  const Rows3D5x6* rows;
  void operator()(double v1, double v2, double v3) const { insertRow3D5x6(*rows, v1, v2, v3); }
};

// Name, byte, dimensions and root type from the configuration table.
struct Policy3DxPc : registry::ConfigRow<0x22> {
  static std::unique_ptr<Root> fill(const QuenArray* const* arrays, std::unique_ptr<SpecialValueCounts>& counts,
                                    uint64_t& trie_size, bool default_mode) {
    return execCreateAndInsert3D5x6(*arrays[0], *arrays[1], *arrays[2], trie_size, counts, default_mode);
  }
  static void serialize(const Root& root, std::vector<uint8_t>& out) { serialize_3DxPc(root, out); }
};

}  // namespace

// A 32-bit key is enough, since three codes need 30 bits. Key and mask must describe the same
// values, because the mask decides how many key bits are split.
void insertintoTrie3D5x6(Root3DxPc* root, uint32_t key, uint32_t slot, uint32_t mask, uint64_t* trieSize) {
  if (root == nullptr) {
    ::halvex::core::schema::logNullRoot(
        HALVEX_LOG_SITE("halvex::core::internal::schema::trie3d::insertintoTrie3D5x6"));
    return;
  }
  insertCompact3D(*root, key, slot, mask, *trieSize);
}

std::unique_ptr<Root3DxPc> execCreateAndInsert3D5x6(const QuenArray& dim1, const QuenArray& dim2,
                                                    const QuenArray& dim3, uint64_t& trieSize,
                                                    std::unique_ptr<SpecialValueCounts>& specialCounts,
                                                    bool default_mode) {
  if (dim1.length != dim2.length || dim1.length != dim3.length)
    throw std::invalid_argument("Dimensions must be of equal length");
  auto root = makeZeroNode<Root3DxPc>();
  trieSize += Root3DxPc::kWeight;
  // The row step and dispatchRows3D both work on the caller's trieSize, so the loop sees the
  // growth caused by each insert.
  const Rows3D5x6 rows{root.get(), &trieSize, &specialCounts, default_mode};
  ::halvex::core::schema::trie3d::dispatchRows3D(HALVEX_LOG_SITE(kRowLoop), dim1, dim2, dim3, trieSize,
                                                 RowStep3D5x6{&rows});
  return root;
}

std::vector<uint8_t> generate3DxPc(const QuenArray& dim1, const QuenArray& dim2, const QuenArray& dim3,
                                   bool default_mode) {
  const QuenArray* arrays[] = {&dim1, &dim2, &dim3};
  return ::halvex::core::schema::runGeneration<Policy3DxPc>(
      arrays, default_mode, HALVEX_LOG_SITE("halvex::core::internal::schema::trie3d::generate3DxPc"));
}

std::vector<uint8_t> Generator3DxPc::generate(const std::vector<const QuenArray*>& arrays, bool default_mode) {
  if (arrays.size() != 3) throw std::invalid_argument("Generator3DxPc requires exactly 3 input arrays");
  return generate3DxPc(*arrays[0], *arrays[1], *arrays[2], default_mode);
}

void registerGenerator3DxPc() {
  // ConfigRow<0x22> also supplies the codec and the base of the policy, which ties the descriptor,
  // the coding and the root type to one table row.
  api::GeneratorRegistry::instance().add(common::kConfig3DxPc, registry::ConfigRow<0x22>::kParams,
                                         api::make_factory<Generator3DxPc>());
}

}  // namespace halvex::core::internal::schema::trie3d
