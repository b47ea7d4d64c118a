#include "schema/trie3d/3DxP.h"

#include <stdexcept>

#include "common/BitCodec.h"
#include "common/ValueCodec.h"
#include "registry/ConfigWire.h"
#include "schema/GenerationRun.h"
#include "schema/NodeOps.h"
#include "schema/SizeStop.h"
#include "schema/trie3d/RowLoop3D.h"
#include "serdes/trie3d/3DxP.h"

namespace {

using halvex::core::common::ConfigWire;

struct Policy3DxP {
  using Root = Root3DxP;
  static constexpr const char* kName = "3DxP";
  static constexpr ConfigWire kWire = ConfigWire::Config_3D_Precise;
  static constexpr int kDims = 3;

  static std::unique_ptr<Root> fill(const QuenArray* const* arrays, std::unique_ptr<SpecialValueCounts>& counts,
                                    uint64_t& trie_size, bool default_mode) {
    std::unique_ptr<Root> root;
    execCreateAndInsert_3D_3x10(root, *arrays[0], *arrays[1], *arrays[2], trie_size, counts, default_mode);
    return root;
  }
  static void serialize(const Root& root, std::vector<uint8_t>& out) { serialize_3DxP(root, out, true); }
};

// Levels below a root slot: the set bits of its three-bit regular mask.
constexpr uint8_t kDepth[8] = {0, 1, 1, 2, 1, 2, 2, 3};

// What every row of one fill shares.
struct Fill3x10 {
  Root3DxP* root;
  uint64_t* trie_size;
  const std::unique_ptr<SpecialValueCounts>* counts;
  bool default_mode;
};

// Classifies, counts and inserts one converted row. The regular mask comes from the classes in the root slot,
// so every row of a slot has the depth that readers derive from it.
void insertRow(const Fill3x10& fill, double v1, double v2, double v3) {
  const uint64_t b1 = doubleToBits(v1), b2 = doubleToBits(v2), b3 = doubleToBits(v3);
  const TLEValue t1 = encodeTLE(b1), t2 = encodeTLE(b2), t3 = encodeTLE(b3);
  const uint32_t c1 = encode_chunk_10b(b1, fill.default_mode);
  const uint32_t c2 = encode_chunk_10b(b2, fill.default_mode);
  const uint32_t c3 = encode_chunk_10b(b3, fill.default_mode);
  countSpecialTLE(t1, *fill.counts);
  countSpecialTLE(t2, *fill.counts);
  countSpecialTLE(t3, *fill.counts);
  const uint32_t slot = t1.cls() << 6 | t2.cls() << 3 | t3.cls();
  const uint32_t mask = regularMask3D(slot);
  uint32_t key = 0;
  switch (mask) {
    case 1: key = c3; break;
    case 2: key = c2; break;
    case 3: key = static_cast<uint32_t>(combine_chunks_10b(c2, c3)); break;
    case 4: key = c1; break;
    case 5: key = static_cast<uint32_t>(combine_chunks_10b(c1, c3)); break;
    case 6: key = static_cast<uint32_t>(combine_chunks_10b(c1, c2)); break;
    case 7: key = static_cast<uint32_t>(combine_chunks_10b(c1, c2, c3)); break;
    default: break;
  }
  insertintoTrie_3D_3x10(fill.root, key, slot, mask, fill.trie_size);
}

}  // namespace

void insertintoTrie_3D_3x10(Root3DxP* root, uint32_t key, uint32_t slot, uint32_t mask, uint64_t* trieSize) {
  if (root == nullptr) {
    halvex::core::schema::logNullRoot("insertintoTrie_3D_3x10");
    return;
  }
  if (slot > 511) throw std::out_of_range("invalid bitset position");
  bumpSlot(*root, slot);
  const int depth = kDepth[mask & 7];
  if (depth == 0) return;
  Node1024_h2& level1 = childAt(*root, slot, *trieSize);
  if (depth == 1) {
    if (key > 1023) throw std::out_of_range("invalid bitset position");
    bumpSlot(level1, key);
    return;
  }
  const uint32_t a = (key >> (depth == 2 ? 10 : 20)) & 1023;
  if (!level1.present(a)) {
    assignNode1024(level1.child[a], makeNode1024<Leaf1024>());
    *trieSize += Node1024_h1::kWeight;
  }
  bumpSlot(level1, a);
  Node1024_h1& level2 = *level1.child[a];
  if (depth == 2) {
    bumpSlot(level2, key & 1023);
    return;
  }
  const uint32_t b = (key >> 10) & 1023;
  if (!level2.present(b)) {
    assignLeaf1024(level2.child[b], makeLeaf1024());
    *trieSize += Leaf1024::kWeight;
  }
  bumpSlot(level2, b);
  bumpSlot(*level2.child[b], key & 1023);
}

std::unique_ptr<Root3DxP>& execCreateAndInsert_3D_3x10(std::unique_ptr<Root3DxP>& root, const QuenArray& dim1,
                                                       const QuenArray& dim2, const QuenArray& dim3,
                                                       uint64_t& trieSize,
                                                       std::unique_ptr<SpecialValueCounts>& specialCounts,
                                                       bool default_mode) {
  if (dim1.length != dim2.length || dim1.length != dim3.length)
    throw std::invalid_argument("Dimensions must be of equal length");
  root = makeZeroNode<Root3DxP>();
  trieSize += Root3DxP::kWeight;
  const Fill3x10 fill{root.get(), &trieSize, &specialCounts, default_mode};
  halvex::core::schema::trie3d::dispatchRows3D(
      "insertRows_3D_3x10", dim1, dim2, dim3, trieSize,
      [&fill](double v1, double v2, double v3) { insertRow(fill, v1, v2, v3); });
  return root;
}

std::vector<uint8_t> buildBuffer_3DxP(const Root3DxP& root, const SpecialValueCounts& counts, uint64_t trieSize) {
  return halvex::core::schema::buildBuffer<Policy3DxP>(root, counts, trieSize);
}

std::vector<uint8_t> generate_3DxP(const QuenArray& dim1, const QuenArray& dim2, const QuenArray& dim3,
                                   bool default_mode) {
  const QuenArray* arrays[] = {&dim1, &dim2, &dim3};
  return halvex::core::schema::runGeneration<Policy3DxP>(arrays, default_mode);
}

namespace halvex::core::schema::trie3d {

std::vector<uint8_t> Generator3DxP::generate(const std::vector<const QuenArray*>& arrays, bool default_mode) {
  if (arrays.size() != 3) throw std::invalid_argument("Expected exactly 3 arrays for 3D generation");
  return generate_3DxP(*arrays[0], *arrays[1], *arrays[2], default_mode);
}

}  // namespace halvex::core::schema::trie3d
