// Four-dimensional generators: 4DxP and 4DxF.

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "BruteForce.h"
#include "LogCapture.h"
#include "TypedColumns.h"
#include "common/BitCodec.h"
#include "common/Header.h"
#include "common/ValueCodec.h"
#include "io/HalvexReader.h"
#include "registry/GeneratorRegistry.h"
#include "schema/SizeStopRecord.h"
#include "schema/trie4d/4DxF.h"
#include "schema/trie4d/4DxP.h"
#include "schema/trie4d/Nodes4D.h"

using ::halvex::core::serdes::bumpSlot;
using ::halvex::core::serdes::makeNode1024;

using halvex::core::common::ConfigWire;
using halvex::core::common::parseHeader;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr uint32_t kMax32 = std::numeric_limits<uint32_t>::max();
// The limit is 2^30 bytes. It is an inclusive bound: a trie of exactly this size goes on, and the
// stop needs a size above it. The same number is spelled out as text in the expected error lines,
// so a change of the limit has to reach those strings too.
constexpr uint64_t kLimit = 1073741824;

// Everything that tells the two configurations apart. kSize and kPayload are those of a trie holding one row
// whose path has 0 to 4 levels below the root.
struct Precise {
  using Root = Root4DxP;
  using Generator = halvex::core::schema::trie4d::Generator4DxP;
  using Key = uint64_t;
  static constexpr const char* kName = "4DxP";
  // Expected text of the logger's %! field for messages written inside the row loop. The name
  // shows four nested lambdas, so adding or removing a lambda around that loop changes this string
  // even when the logged behaviour stays the same.
  static constexpr const char* kRowLoop =
      "execCreateAndInsert_4D_4x10::<lambda_1>::()::<lambda_1>::()::<lambda_1>::()::<lambda_1>::operator ()";
  static constexpr const char* kInsert = "insertintoTrie_4D_4x10";
  static constexpr const char* kRun = "generate_4DxP";
  static constexpr ConfigWire kWire = ConfigWire::Config_4D_Precise;
  // This is what HalvexReader reports for a finished buffer, and it differs from the chunk width
  // below: 12 against 10 here, 10 against 8 in Fast. Key arithmetic in the tests uses kWidth and
  // never this value.
  static constexpr int32_t kBitLength = 12;
  static constexpr int kWidth = 10;
  // The steps between entries are node weights: levels 1 to 3 add 12416 bytes each (49664 to 62080
  // to 74496 to 86912), and the fourth level adds a smaller leaf of 4224. Tests subtract entries
  // to get a weight, for instance kSize[1] - kSize[0] for one inner node.
  static constexpr uint64_t kSize[5] = {49664, 62080, 74496, 86912, 91136};
  // Each level of a one-row trie adds 130 bytes to the payload. The 49-byte header is not
  // included, so a four-level row gives a buffer of 49 + 1038 = 1087 bytes.
  static constexpr uint64_t kPayload[5] = {518, 648, 778, 908, 1038};
  static const bruteforce::MultiDimCodec& codec() { return bruteforce::kPrecise; }
  static uint32_t chunk(double v, bool mode) { return encode_chunk_10b(doubleToBits(v), mode); }
  static uint64_t combine(std::vector<uint32_t> c) { return bruteforce::combinePrecise(c); }
  static std::vector<uint8_t> generate(const QuenArray& a, const QuenArray& b, const QuenArray& c,
                                       const QuenArray& d, bool mode) {
    return generate_4DxP(a, b, c, d, mode);
  }
  static std::unique_ptr<Root> fill(const QuenArray& a, const QuenArray& b, const QuenArray& c, const QuenArray& d,
                                    uint64_t& size, std::unique_ptr<SpecialValueCounts>& counts, bool mode) {
    return execCreateAndInsert_4D_4x10(a, b, c, d, size, counts, mode);
  }
  static void insert(Root* root, Key key, uint32_t slot, uint32_t mask, uint64_t* size) {
    insertintoTrie_4D_4x10(root, key, slot, mask, size);
  }
  // The two serializers take the counters differently: this one wants a reference, the one in Fast
  // wants the unique_ptr itself. Both wrappers accept the pointer so that typed tests can call
  // them alike; here it is dereferenced and must therefore not be null.
  static std::vector<uint8_t> build(const Root& root, uint64_t size, const std::unique_ptr<SpecialValueCounts>& c) {
    return buildBuffer_4DxP(root, size, *c);
  }
};

// Mirror of Precise for four 8-bit codes. Both structs must offer the same member names and call
// shapes, because the typed tests reach the functions under test through them. The key fits 32
// bits here, since 4 * 8 = 32, while 4 * 10 = 40 needs the 64-bit key above.
struct Fast {
  using Root = Root4DxF;
  using Generator = halvex::core::schema::trie4d::Generator4DxF;
  using Key = uint32_t;
  static constexpr const char* kName = "4DxF";
  static constexpr const char* kRowLoop =
      "execCreateAndInsert_4D_4x8::<lambda_1>::()::<lambda_1>::()::<lambda_1>::()::<lambda_1>::operator ()";
  static constexpr const char* kInsert = "insertintoTrie_4D_4x8";
  static constexpr const char* kRun = "generate_4DxF";
  static constexpr ConfigWire kWire = ConfigWire::Config_4D_Fast;
  static constexpr int32_t kBitLength = 10;
  static constexpr int kWidth = 8;
  // Levels 1 to 3 add 3104 bytes each and the fourth adds 1024. The root weighs the same 49664 as
  // in Precise, because both roots have 4096 slots and only the nodes below them differ in width.
  static constexpr uint64_t kSize[5] = {49664, 52768, 55872, 58976, 60000};
  static constexpr uint64_t kPayload[5] = {518, 552, 586, 620, 654};
  static const bruteforce::MultiDimCodec& codec() { return bruteforce::kFast; }
  static uint32_t chunk(double v, bool mode) { return encode_chunk_8b(doubleToBits(v), mode); }
  static uint64_t combine(std::vector<uint32_t> c) { return bruteforce::combineFast(c); }
  static std::vector<uint8_t> generate(const QuenArray& a, const QuenArray& b, const QuenArray& c,
                                       const QuenArray& d, bool mode) {
    return generate_4DxF(a, b, c, d, mode);
  }
  static std::unique_ptr<Root> fill(const QuenArray& a, const QuenArray& b, const QuenArray& c, const QuenArray& d,
                                    uint64_t& size, std::unique_ptr<SpecialValueCounts>& counts, bool mode) {
    return execCreateAndInsert_4D_4x8(a, b, c, d, size, counts, mode);
  }
  static void insert(Root* root, Key key, uint32_t slot, uint32_t mask, uint64_t* size) {
    insertintoTrie_4D_4x8(root, key, slot, mask, size);
  }
  static std::vector<uint8_t> build(const Root& root, uint64_t size, const std::unique_ptr<SpecialValueCounts>& c) {
    return buildBuffer_4DxF(root, size, c);
  }
};

using typed::Column;
using typed::kTypes;
using typed::sampleColumn;
using typed::typeName;

using Columns4 = std::array<Column, 4>;

// Array index 0 to 3 stands for dim1 to dim4, and this order must survive down to the generator:
// the first column ends up in the highest three bits of the root slot and in the top chunk of the
// key.
template <class Cfg>
std::vector<uint8_t> generate(const Columns4& c, bool mode = true) {
  return Cfg::generate(c[0].view(), c[1].view(), c[2].view(), c[3].view(), mode);
}

// Runs only the filling step, so a test can look at the tree, the size and the counters before
// serialization. The size is an in-out value: the fill adds to whatever the caller passes, which
// SizeStop uses to start close to the limit.
template <class Cfg>
std::unique_ptr<typename Cfg::Root> fill(const Columns4& c, uint64_t& size,
                                         std::unique_ptr<SpecialValueCounts>& counts, bool mode = true) {
  return Cfg::fill(c[0].view(), c[1].view(), c[2].view(), c[3].view(), size, counts, mode);
}

// Brings all four element types to one form for the reference count, which works on doubles
// whatever the column held before.
std::vector<std::vector<double>> doubles(const Columns4& c) {
  return {c[0].doubles(), c[1].doubles(), c[2].doubles(), c[3].doubles()};
}

// Transposes rows, which are easier to read in a test, into the four columns the generators take.
// All four results are float64 and equally long, so a test that needs another element type or
// unequal lengths has to build its columns directly.
Columns4 rowsOf(const std::vector<std::array<double, 4>>& rows) {
  std::vector<double> d[4];
  for (const auto& r : rows)
    for (int k = 0; k < 4; ++k) d[k].push_back(r[k]);
  return {Column(d[0]), Column(d[1]), Column(d[2]), Column(d[3])};
}

using typed::expectMatchesReference;

template <class Cfg>
class Generator4D : public ::testing::Test {};

using Configs = ::testing::Types<Precise, Fast>;
// Instantiates every TYPED_TEST of this suite once per configuration, so an expectation written
// there must hold for both widths or be taken from the configuration struct.
TYPED_TEST_SUITE(Generator4D, Configs, typed::ConfigNames);

}  // namespace

// Every element-type combination: sampled columns with special values read back into the reference counts, and
// small exactly representable data gives the bytes of the all-float64 run.
TYPED_TEST(Generator4D, EveryElementTypeCombination) {
  using Cfg = TypeParam;
  // The values must convert without loss to each element type, or the byte comparison below would
  // fail for reasons unrelated to dispatch. The largest, 16777216, is 2^24, up to which float32
  // holds every integer; there are no fractions because of the integer types. The last row repeats
  // 2 in all four columns.
  const std::vector<double> exact[4] = {{0, 1, -1, 2, -3, 7, 1000, -123456, 65536, 1, 2},
                                        {5, 0, 1, -1, 2, 2, 3, -7, 16777216, 0, 2},
                                        {-2, 9, 0, 1, 1, 4, -1, 250, 33, 100000, 2},
                                        {1, 1, 1, 0, 0, -5, 6, 7, -8, 12345, 2}};
  const Columns4 all_f64{Column(exact[0]), Column(exact[1]), Column(exact[2]), Column(exact[3])};
  const auto expected = generate<Cfg>(all_f64);
  expectMatchesReference<Cfg>(expected, doubles(all_f64), true);
  uint32_t seed = 1;
  for (Quen_dtype t4 : kTypes)
    for (Quen_dtype t3 : kTypes)
      for (Quen_dtype t2 : kTypes)
        for (Quen_dtype t1 : kTypes) {
          SCOPED_TRACE(std::string(typeName(t1)) + "/" + typeName(t2) + "/" + typeName(t3) + "/" + typeName(t4));
          const Columns4 same{Column::as(t1, exact[0]), Column::as(t2, exact[1]), Column::as(t3, exact[2]),
                              Column::as(t4, exact[3])};
          EXPECT_EQ(generate<Cfg>(same), expected);
          const Columns4 sampled{sampleColumn(t1, 40, seed), sampleColumn(t2, 40, seed + 1),
                                 sampleColumn(t3, 40, seed + 2), sampleColumn(t4, 40, seed + 3)};
          seed += 4;
          // Taken after the seed has moved on, so the two modes alternate between combinations:
          // the first sees 5 % 8 = 5 and runs with false, the next sees 9 % 8 = 1 and runs with
          // true. The same mode has to reach the reference, since the codes depend on it.
          const bool mode = seed % 8 == 1;
          expectMatchesReference<Cfg>(generate<Cfg>(sampled, mode), doubles(sampled), mode);
        }
}

// Many rows over a few values, so paths are shared and counts grow; read back through HalvexReader.
TYPED_TEST(Generator4D, SharedPathsAndReader) {
  using Cfg = TypeParam;
  const std::vector<double> pool{1.5, 1.5000001, -0.25, 3.0, 1e-300, 0.0, kNaN, -kInf};
  std::vector<double> w, x;
  std::vector<float> y;
  std::vector<int64_t> z;
  // The divisors nest like digits of a counter: w changes every row, x every 8, y every 64, z
  // every 320. That gives 8 * 8 * 5 * 3 = 960 distinct rows, and 6000 rows repeat each of them six
  // or seven times. Column y uses only the first five pool entries; the last of these, 1e-300,
  // underflows to zero as a float.
  for (int i = 0; i < 6000; ++i) {
    w.push_back(pool[i % 8]);
    x.push_back(pool[(i / 8) % 8]);
    y.push_back(static_cast<float>(pool[(i / 64) % 5]));
    z.push_back((i / 320) % 3 - 1);
  }
  const Columns4 c{Column(w), Column(x), Column(y), Column(z)};
  for (bool mode : {true, false}) {
    const auto buffer = generate<Cfg>(c, mode);
    expectMatchesReference<Cfg>(buffer, doubles(c), mode);
    halvex::core::io::HalvexReader reader;
    reader.read(buffer);
    EXPECT_EQ(reader.getDims(), 4);
    EXPECT_EQ(reader.getBitLength(), Cfg::kBitLength);
  }
}

// One row each: root slot, levels below it, special counts, trie size and payload length.
TYPED_TEST(Generator4D, SingleRows) {
  using Cfg = TypeParam;
  const double tiny = std::numeric_limits<double>::denorm_min();
  // A slot packs one 3-bit class per dimension, dim1 highest. The cases show the classes: NaN 0,
  // +inf 1, values from 1 up 2, positive below 1 3, zero 4, and for negatives 5 below magnitude 1,
  // 6 from 1 up, -inf 7. So (inf, -inf, 0, -0) is 1<<9 | 7<<6 | 4<<3 | 4 = 996. Both zeros share
  // class 4 and count as positive zero, and the sign of a NaN is ignored.
  const struct {
    std::array<double, 4> row;
    uint32_t slot;
    int levels;
    uint32_t nan, pos_inf, neg_inf, pos_zero;
  } cases[] = {
      {{kNaN, kNaN, kNaN, kNaN}, 0, 0, 4, 0, 0, 0},
      {{-kNaN, kNaN, -kNaN, kNaN}, 0, 0, 4, 0, 0, 0},
      {{kInf, -kInf, 0.0, -0.0}, 996, 0, 0, 1, 1, 2},
      {{kNaN, kInf, -0.0, -kInf}, 103, 0, 1, 1, 1, 1},
      {{kNaN, kNaN, 1.5, kNaN}, 16, 1, 3, 0, 0, 0},
      {{-0.5, 0.0, 0.0, 0.0}, 5 << 9 | 4 << 6 | 4 << 3 | 4, 1, 0, 0, 0, 3},
      {{kNaN, 0.25, kInf, -3.0}, 3 << 6 | 1 << 3 | 6, 2, 1, 1, 0, 0},
      {{1.5, kNaN, 0.25, -3.0}, 1054, 3, 1, 0, 0, 0},
      {{tiny, -1e300, 0.0, 1.0}, 3 << 9 | 6 << 6 | 4 << 3 | 2, 3, 0, 0, 0, 1},
      {{1.5, -0.25, 3.0, 1e-5}, 2 << 9 | 5 << 6 | 2 << 3 | 3, 4, 0, 0, 0, 0},
      {{-1.0, -tiny, 1e308, 0.5}, 6 << 9 | 5 << 6 | 2 << 3 | 3, 4, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("row (" + std::to_string(c.row[0]) + ", " + std::to_string(c.row[1]) + ", " +
                 std::to_string(c.row[2]) + ", " + std::to_string(c.row[3]) + ")");
    const Columns4 cols = rowsOf({c.row});
    uint64_t size = 0;
    auto counts = std::make_unique<SpecialValueCounts>();
    auto root = fill<Cfg>(cols, size, counts);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(size, Cfg::kSize[c.levels]);
    EXPECT_EQ(counts->nan_count, c.nan);
    EXPECT_EQ(counts->pos_inf_count, c.pos_inf);
    EXPECT_EQ(counts->neg_inf_count, c.neg_inf);
    EXPECT_EQ(counts->pos_zero_count, c.pos_zero);
    EXPECT_EQ(counts->neg_zero_count, 0u);
    // The flattened trie maps each path (slot, then chunks) to its count. One row yields one entry
    // for the root slot and one per regular value: (1.5, NaN, 0.25, -3) gives 1 + 3 entries. A
    // path sorts before its extensions, so the first entry is the bare slot and the last is the
    // deepest path.
    const auto flat = bruteforce::flatten(*root);
    EXPECT_TRUE(flat.faults.empty());
    ASSERT_EQ(flat.paths.size(), static_cast<std::size_t>(1 + c.levels));
    EXPECT_EQ(flat.paths.begin()->first, bruteforce::Path{c.slot});
    EXPECT_EQ(static_cast<int>(flat.paths.rbegin()->first.size()), 1 + c.levels);
    for (const auto& [path, count] : flat.paths) EXPECT_EQ(count, 1u);

    const auto buffer = generate<Cfg>(cols);
    EXPECT_EQ(buffer.size(), 49 + Cfg::kPayload[c.levels]);
    EXPECT_EQ(parseHeader(buffer).payload_length, Cfg::kPayload[c.levels]);
    expectMatchesReference<Cfg>(buffer, doubles(cols), true);
  }
}

// The key of every regular mask, written out: which codes, in which order.
TYPED_TEST(Generator4D, KeyByRegularMask) {
  using Cfg = TypeParam;
  const double regular[4] = {1.5, 0.25, -3.0, 1e10};
  for (bool mode : {true, false}) {
    uint32_t c[4];
    for (int d = 0; d < 4; ++d) c[d] = Cfg::chunk(regular[d], mode);
    // Indexed by mask, where bit 3 stands for dim1 and bit 0 for dim4. Mask 5 is binary 0101, so
    // dim2 and dim4 are regular and the key joins c[1] and c[3] in that order. A single regular
    // value is used as its bare code, without combine. The lambdas refer to c, so they must not
    // outlive this pass of the mode loop.
    const std::function<uint64_t()> keys[16] = {
        [] { return uint64_t{0}; },
        [&] { return uint64_t{c[3]}; },
        [&] { return uint64_t{c[2]}; },
        [&] { return Cfg::combine({c[2], c[3]}); },
        [&] { return uint64_t{c[1]}; },
        [&] { return Cfg::combine({c[1], c[3]}); },
        [&] { return Cfg::combine({c[1], c[2]}); },
        [&] { return Cfg::combine({c[1], c[2], c[3]}); },
        [&] { return uint64_t{c[0]}; },
        [&] { return Cfg::combine({c[0], c[3]}); },
        [&] { return Cfg::combine({c[0], c[2]}); },
        [&] { return Cfg::combine({c[0], c[2], c[3]}); },
        [&] { return Cfg::combine({c[0], c[1]}); },
        [&] { return Cfg::combine({c[0], c[1], c[3]}); },
        [&] { return Cfg::combine({c[0], c[1], c[2]}); },
        [&] { return Cfg::combine({c[0], c[1], c[2], c[3]}); },
    };
    for (uint32_t mask = 0; mask < 16; ++mask) {
      SCOPED_TRACE("mask " + std::to_string(mask) + (mode ? " default" : ""));
      std::array<double, 4> row;
      uint32_t slot = 0;
      int depth = 0;
      for (int d = 0; d < 4; ++d) {
        // Shifting by 3 - d lines the loop's dimension order up with the mask, whose highest bit
        // belongs to dim1. For mask 5 the classes come out as 0, 3, 0, 2, which makes the slot 3 *
        // 64 + 2 = 194. Irregular places are NaN, so their class bits are 0 and the NaN counter
        // must end at 4 - depth.
        const bool reg = (mask >> (3 - d)) & 1u;
        row[d] = reg ? regular[d] : kNaN;
        slot = slot << 3 | (reg ? encodeTLE(doubleToBits(regular[d])).cls() : 0u);
        depth += reg;
      }
      // The root slot is counted for every row, including one without regular values. Key levels
      // are added only when depth is positive, so the placeholder at index 0 of the key table is
      // not called.
      bruteforce::PathCounts expected{{{slot}, 1}};
      if (depth > 0) bruteforce::addKeyPath(expected, {slot}, keys[mask](), std::vector<int>(depth, Cfg::kWidth));
      uint64_t size = 0;
      auto counts = std::make_unique<SpecialValueCounts>();
      auto root = fill<Cfg>(rowsOf({row}), size, counts, mode);
      EXPECT_EQ(bruteforce::flatten(*root).paths, expected);
      EXPECT_EQ(counts->nan_count, static_cast<uint32_t>(4 - depth));
    }
  }
}

// Four empty columns: the bare root, 49664 bytes, a 566-byte buffer; the fill logs nothing.
TYPED_TEST(Generator4D, EmptyColumns) {
  using Cfg = TypeParam;
  // The four columns have different element types, so an empty input still goes through a
  // mixed-type dispatch.
  const Columns4 c{Column(std::vector<double>{}), Column(std::vector<int32_t>{}), Column(std::vector<float>{}),
                   Column(std::vector<int64_t>{})};
  uint64_t size = 0;
  auto counts = std::make_unique<SpecialValueCounts>();
  LogCapture capture;
  auto root = fill<Cfg>(c, size, counts);
  EXPECT_TRUE(capture.lines().empty());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(size, 49664u);
  EXPECT_TRUE(bruteforce::flatten(*root).paths.empty());
  const auto buffer = generate<Cfg>(c);
  ASSERT_EQ(buffer.size(), 566u);
  const auto header = parseHeader(buffer);
  EXPECT_EQ(header.payload_length, 517u);
  bruteforce::expectSpecials(header, {});
  // After the 49-byte header comes one bit per root slot, 4096 / 8 = 512 bytes, all clear because
  // no slot was used. The five bytes left over make up the 517-byte payload.
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 49, buffer.begin() + 561), std::vector<uint8_t>(512, 0));
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 561, buffer.end()),
            (std::vector<uint8_t>{0x01, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// Equal negative lengths pass the length test and read no row.
TYPED_TEST(Generator4D, NegativeLengths) {
  using Cfg = TypeParam;
  const std::vector<double> data{1.0, 2.0};
  // The length must stay signed through both the comparison and the row loop. Read as unsigned, -3
  // would become a huge row count and the loop would run far past the two values of data.
  QuenArray v{data.data(), -3, Quen_dtype::Double};
  uint64_t size = 0;
  auto counts = std::make_unique<SpecialValueCounts>();
  auto root = Cfg::fill(v, v, v, v, size, counts, true);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(size, 49664u);
  EXPECT_TRUE(bruteforce::flatten(*root).paths.empty());
}

// The six progress lines, one trace ID throughout, sizes in node weights.
TYPED_TEST(Generator4D, ProgressLines) {
  using Cfg = TypeParam;
  // Rows: four regular values, then one regular value (dim3), then none.
  const Columns4 c{Column(std::vector<double>{1.5, kNaN, 0.0}), Column(std::vector<float>{0.25f, std::numeric_limits<float>::infinity(), 0.0f}),
                   Column(std::vector<int64_t>{7, 8, 0}), Column(std::vector<int32_t>{-2, 0, 0})};
  // The pattern accepts a version 4 UUID only: the third group starts with 4 and the fourth with
  // 8, 9, a or b. The ID found in the first line is then built into all six expected lines, which
  // proves that one run keeps one ID, while previous_id proves that the next run gets a new one.
  const std::regex uuid("\\[traceID: ([0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12})\\]");
  std::string previous_id;
  for (bool mode : {true, false}) {
    LogCapture capture(halvex::core::common::coreLogger(), "%l %v");
    // A second capture on the same logger records only function names. Keeping them apart lets the
    // message text be compared without the name, and shows that all six lines come from the
    // top-level generation function, although two of them are tagged insert.
    LogCapture functions(halvex::core::common::coreLogger(), "%!");
    generate<Cfg>(c, mode);
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(functions.lines(), std::vector<std::string>(6, Cfg::kRun));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(lines[0], m, uuid));
    const std::string id = m[1], n = Cfg::kName, mode_text = mode ? "true" : "false";
    EXPECT_NE(id, previous_id);
    previous_id = id;
    // Row 0 builds a full four-level path. Row 1 has only dim3 regular and lands in another root
    // slot, so it adds one level-1 node. Row 2 adds no node. For 4DxP this is 91136 + 12416 =
    // 103552, for 4DxF 60000 + 3104 = 63104.
    const std::string s = std::to_string(Cfg::kSize[4] + Cfg::kSize[1] - Cfg::kSize[0]);
    const std::vector<std::string> expected{
        "info [generate] [traceID: " + id + "] Generating " + n +
            " Trie for 3 values in dim1, 3 values in dim2, 3 values in dim3 and 3 values in dim4 using default_mode " +
            mode_text + ".",
        "info [insert] [traceID: " + id +
            "] Filing and inserting 3 values for dim1, 3 values for dim2, 3 values for dim3 and 3 values for dim4 "
            "using default_mode " +
            mode_text + " into " + n + " Trie.",
        "info [insert] [traceID: " + id + "] Completed filing and inserting into " + n + " Trie. Final trie size: " +
            s + ".",
        "info [serialization] [traceID: " + id + "] Serializing " + n + " trie of size " + s + ".",
        "info [serialization] [traceID: " + id + "] Completed serializing " + n + " Trie.",
        "info [generate] [traceID: " + id + "] Completed generating " + n + " Trie.",
    };
    EXPECT_EQ(lines, expected);
  }
}

// Unequal lengths throw before the root exists and before anything is counted.
TYPED_TEST(Generator4D, UnequalLengths) {
  using Cfg = TypeParam;
  // The odd length appears in the first, third and fourth place, and one case has three columns
  // agreeing against the first. In the last case the first three are empty, so an early return on
  // an empty first column would be caught.
  const std::array<std::size_t, 4> cases[] = {{5, 5, 5, 4}, {5, 4, 4, 4}, {5, 5, 4, 5}, {4, 5, 5, 5}, {0, 0, 0, 1}};
  for (const auto& n : cases) {
    SCOPED_TRACE(std::to_string(n[0]) + "/" + std::to_string(n[1]) + "/" + std::to_string(n[2]) + "/" +
                 std::to_string(n[3]));
    const Columns4 c{Column(std::vector<double>(n[0], kNaN)), Column(std::vector<int32_t>(n[1], 0)),
                     Column(std::vector<double>(n[2], 1.5)), Column(std::vector<float>(n[3], 2.0f))};
    std::unique_ptr<typename Cfg::Root> root;
    uint64_t size = 0;
    auto counts = std::make_unique<SpecialValueCounts>();
    try {
      root = fill<Cfg>(c, size, counts);
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "Dimensions must be of equal length");
    }
    // A size of 0 shows that the length test comes before the root is made, since making the root
    // alone would add 49664. The NaN and zero columns would raise a counter as soon as one row was
    // read.
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(counts->nan_count + counts->pos_zero_count, 0u);
    // Created after the direct fill above, so it sees only what generate logs. Two lines mean the
    // exception left through generate without any completion line.
    LogCapture capture;
    EXPECT_THROW(generate<Cfg>(c), std::invalid_argument);
    EXPECT_EQ(capture.lines().size(), 2u);  // the two lines before the fill
  }
}

// An element type outside the four fails in the dispatch, after the first two progress lines, before any row.
TYPED_TEST(Generator4D, UnknownElementType) {
  using Cfg = TypeParam;
  const Columns4 c = rowsOf({{kNaN, 0.0, kInf, 1.5}});
  for (int bad = 0; bad < 4; ++bad) {
    // One value on either side of the valid range. The bad type is put into each of the four
    // places in turn, because the dispatch nests one level per column and even the innermost
    // failure has to come before the first row is handled.
    for (int type : {4, -1}) {
      QuenArray views[] = {c[0].view(), c[1].view(), c[2].view(), c[3].view()};
      views[bad].type = static_cast<Quen_dtype>(type);
      uint64_t size = 0;
      auto counts = std::make_unique<SpecialValueCounts>();
      try {
        Cfg::fill(views[0], views[1], views[2], views[3], size, counts, true);
        ADD_FAILURE() << "no exception";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unknown data type in QuenArray");
      }
      // Unlike the length error, this one arises after the root exists, so its weight is already
      // in the size. The row holds a NaN, a zero and an infinity, which means that handling even
      // this single row would show in the counters.
      EXPECT_EQ(size, 49664u);
      EXPECT_EQ(counts->nan_count + counts->pos_zero_count + counts->pos_inf_count, 0u);
      LogCapture capture;
      EXPECT_THROW(Cfg::generate(views[0], views[1], views[2], views[3], true), std::runtime_error);
      EXPECT_EQ(capture.lines().size(), 2u);
    }
  }
}

// The generator class checks the array count first and otherwise gives the generation function's bytes; the
// registry's factory makes that class.
TYPED_TEST(Generator4D, GeneratorClassAndRegistry) {
  using Cfg = TypeParam;
  const Columns4 c{sampleColumn(Quen_dtype::Float, 100, 11), sampleColumn(Quen_dtype::Int64, 100, 12),
                   sampleColumn(Quen_dtype::Double, 100, 13), sampleColumn(Quen_dtype::Int32, 100, 14)};
  const QuenArray a = c[0].view(), b = c[1].view(), d = c[2].view(), e = c[3].view();
  typename Cfg::Generator generator;
  halvex::core::api::HalvexGenerator& g = generator;
  // Too few arrays includes none at all, and too many is one extra. The empty capture further down
  // shows that the count is tested before the first progress line, and therefore before any array
  // is looked at.
  const std::vector<std::vector<const QuenArray*>> wrong{{}, {&a, &b, &d}, {&a, &b, &d, &e, &a}};
  for (const auto& arrays : wrong) {
    LogCapture capture;
    try {
      g.generate(arrays, true);
      ADD_FAILURE() << "no exception for " << arrays.size() << " arrays";
    } catch (const std::invalid_argument& ex) {
      EXPECT_STREQ(ex.what(), "Expected exactly 4 arrays for 4D generation");
    }
    EXPECT_TRUE(capture.lines().empty());
  }
  // The free function's bytes are the yardstick for both the class and the registry's object. Mode
  // false is passed in all three calls; a wrapper that dropped the argument and always used true
  // could not hide behind the default of the test helper.
  const auto direct = Cfg::generate(a, b, d, e, false);
  EXPECT_EQ(g.generate({&a, &b, &d, &e}, false), direct);
  auto from_registry = halvex::core::api::HalvexGeneratorFactory(Cfg::kWire);
  ASSERT_NE(from_registry, nullptr);
  EXPECT_EQ(from_registry->generate({&a, &b, &d, &e}, false), direct);
}

// The special counters stop at 2^32 - 1 (a row adds up to four), and saturated counters leave the trie as it is.
TYPED_TEST(Generator4D, SpecialCountersSaturate) {
  using Cfg = TypeParam;
  // The rows bring four zeros, three NaNs, two +inf and two -inf, against counters that start one
  // to three below the maximum. A plain 32-bit addition would wrap: kMax32 - 3 plus four is 0.
  // Some counters have to stop early and others reach the maximum exactly.
  const Columns4 c = rowsOf({{0.0, 0.0, -0.0, 0.0}, {kNaN, kInf, -kInf, kNaN}, {kNaN, -kInf, 1.5, kInf}});
  uint64_t size = 0;
  auto counts = std::make_unique<SpecialValueCounts>();
  *counts = SpecialValueCounts{kMax32 - 1, kMax32 - 2, kMax32 - 3, 0, kMax32 - 2};
  auto root = fill<Cfg>(c, size, counts);
  EXPECT_EQ(counts->pos_inf_count, kMax32);
  EXPECT_EQ(counts->neg_inf_count, kMax32);
  EXPECT_EQ(counts->pos_zero_count, kMax32);
  EXPECT_EQ(counts->neg_zero_count, 0u);
  EXPECT_EQ(counts->nan_count, kMax32);
  ASSERT_NE(root, nullptr);
  // The reference counts the same rows from zero, so equal paths show that a full special counter
  // does not keep its row out of the root slot or, as with the 1.5 in the last row, out of the
  // levels below.
  EXPECT_EQ(bruteforce::flatten(*root).paths, bruteforce::countND(doubles(c), Cfg::codec(), true).paths);
  const auto header = parseHeader(Cfg::build(*root, size, counts));
  EXPECT_EQ(header.nan_count, kMax32);
  EXPECT_EQ(header.pos_zero_count, kMax32);
}

// ---- Insert ------------------------------------------------------------------------------------------------------

// Trie size growth and counts of hand-made rows: mask 0 creates nothing; a first row of depth d creates its path;
// the same row again creates nothing; keys sharing their top chunk share a node.
TYPED_TEST(Generator4D, InsertPaths) {
  using Cfg = TypeParam;
  using Key = typename Cfg::Key;
  const int w = Cfg::kWidth;
  const Key low = (Key{1} << w) - 1;
  // Weight of one inner node, 12416 or 3104. A level-2 node of a two-value key weighs the same, so
  // the mask 3 case expects 2 * node; the smaller leaf appears only on the fourth level.
  const uint64_t node = Cfg::kSize[1] - Cfg::kSize[0];
  // Chunks are read from the top of the key, one per level. In the mask 15 case the key holds 3,
  // 2, 0, 1, so its deepest path is {1170, 3, 2, 0, 1}. In the mask 3 case the keys 5|7 and 5|low
  // meet in chunk 5: the second row makes no node and only adds its own count. Each slot fits its
  // mask, for example 1316 is classes 2, 4, 4, 4, regular in dim1 alone.
  const struct {
    const char* what;
    std::vector<std::array<uint64_t, 3>> rows;  // key, slot, mask
    uint64_t grown;
    bruteforce::PathCounts paths;
  } cases[] = {
      {"mask 0", {{0, 996, 0}, {0, 996, 0}}, 0, {{{996}, 2}}},
      {"mask 15 twice",
       {{Key{3} << 3 * w | Key{2} << 2 * w | 1, 1170, 15}, {Key{3} << 3 * w | Key{2} << 2 * w | 1, 1170, 15}},
       Cfg::kSize[4] - Cfg::kSize[0],
       {{{1170}, 2}, {{1170, 3}, 2}, {{1170, 3, 2}, 2}, {{1170, 3, 2, 0}, 2}, {{1170, 3, 2, 0, 1}, 2}}},
      {"mask 3, shared top chunk",
       {{Key{5} << w | 7, 2322, 3}, {Key{5} << w | low, 2322, 3}},
       2 * node,
       {{{2322}, 2}, {{2322, 5}, 2}, {{2322, 5, 7}, 1}, {{2322, 5, low}, 1}}},
      {"mask 8, one level", {{4, 1316, 8}, {9, 1316, 8}, {4, 1316, 8}}, node,
       {{{1316}, 3}, {{1316, 4}, 2}, {{1316, 9}, 1}}},
      {"bits above the key's depth are ignored",
       {{Key{1} << 2 * w | Key{0x12} << w | 0x21, 2322, 3}}, 2 * node,
       {{{2322}, 1}, {{2322, 0x12}, 1}, {{2322, 0x12, 0x21}, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto root = makeRootNode4D<typename Cfg::Root::child_type>();
    // Starts at 0, not at the root's weight, because neither making a root nor inserting adds that
    // weight here. What remains is the growth caused by the inserts alone.
    uint64_t size = 0;
    for (const auto& r : c.rows)
      Cfg::insert(root.get(), static_cast<Key>(r[0]), static_cast<uint32_t>(r[1]), static_cast<uint32_t>(r[2]),
                  &size);
    EXPECT_EQ(size, c.grown);
    const auto flat = bruteforce::flatten(*root);
    EXPECT_TRUE(flat.faults.empty());
    EXPECT_EQ(flat.paths, c.paths);
  }
}

// Refused slots change nothing; a null root logs one line; a mask above 15 counts the root slot only; a row whose
// depth disagrees with what its slot already holds never follows a missing child.
TYPED_TEST(Generator4D, InsertGuards) {
  using Cfg = TypeParam;
  using Key = typename Cfg::Key;
  auto root = makeRootNode4D<typename Cfg::Root::child_type>();
  uint64_t size = 0;
  // 4096 is the first index past the root's slots. The exception must come before any counter or
  // child is touched, which the two checks after the loop confirm.
  for (uint32_t slot : {4096u, 4097u, kMax32}) {
    try {
      Cfg::insert(root.get(), 0, slot, 0, &size);
      ADD_FAILURE() << "no exception for slot " << slot;
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "invalid bitset position");
    }
  }
  EXPECT_TRUE(bruteforce::flatten(*root).paths.empty());
  EXPECT_EQ(size, 0u);
  // Slot 4096 would throw with a real root. That both slots give only the log line shows that the
  // null test comes before the slot test, and that a null root is reported without an exception.
  for (uint32_t slot : {0u, 4096u}) {
    LogCapture capture(halvex::core::common::coreLogger(), "%l|%!|%v");
    Cfg::insert(nullptr, 0, slot, 15, &size);
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"error|" + std::string(Cfg::kInsert) + "|Root is null."});
  }
  // Slot 4095 is the last valid one. Each of the four calls adds one to its count, and the size
  // stays at 0 because no level is built for a mask outside 0 to 15.
  for (uint32_t mask : {16u, 31u, 0x80000000u, kMax32}) Cfg::insert(root.get(), 0x5, 4095, mask, &size);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(bruteforce::flatten(*root).paths, (bruteforce::PathCounts{{{4095}, 4}}));

  // Slot 7 first gets a one-level row at chunk 3, then a four-level row through the same chunk.
  const int w = Cfg::kWidth;
  // The one-level row leaves a count at chunk 3 but no child behind it. The four-level row must
  // therefore create levels 2 to 4 itself and not assume that a counted chunk has a child.
  // Together they grow exactly one full path. The insert follows the mask it is given, although
  // slot 7 stands for -inf in dim4.
  Cfg::insert(root.get(), 3, 7, 1, &size);
  Cfg::insert(root.get(), Key{3} << 3 * w | Key{1} << 2 * w | Key{2} << w | 9, 7, 15, &size);
  const auto flat = bruteforce::flatten(*root);
  EXPECT_TRUE(flat.faults.empty());
  EXPECT_EQ(flat.paths.at({7, 3}), 2u);
  EXPECT_EQ(flat.paths.at({7, 3, 1, 2, 9}), 1u);
  EXPECT_EQ(size, Cfg::kSize[4] - Cfg::kSize[0]);
}

// The 4DxF insert takes a one-value key whole: 256 or more is refused after the root slot and the level-1 node.
TEST(Insert4DxF, OneValueKeyIsNotMasked) {
  auto root = makeRootNode4D<Node256_h3>();
  uint64_t size = 0;
  for (uint32_t key : {256u, 0x1FFu, kMax32}) {
    try {
      insertintoTrie_4D_4x8(root.get(), key, 1316, 8, &size);
      ADD_FAILURE() << "no exception for key " << key;
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "invalid bitset position");
    }
  }
  // The refused keys are not rolled back: each had already counted the root slot, hence 3, and the
  // first had created the level-1 node, which the others found in place. That is one node of 3104
  // bytes for three failed rows.
  EXPECT_EQ(root->counts[1316], 3u);
  ASSERT_NE(root->child[1316], nullptr);
  EXPECT_EQ(size, 3104u);
  insertintoTrie_4D_4x8(root.get(), 255, 1316, 8, &size);
  EXPECT_EQ(root->child[1316]->counts[255], 1u);
  // The 4DxP insert masks its one-value key to 10 bits.
  auto precise = makeRootNode4D();
  // 1029 & 1023 is 5, so the oversized key lands in slot 5 where 4DxF would throw. Callers of the
  // two inserts cannot rely on the same treatment of stray high bits.
  insertintoTrie_4D_4x10(precise.get(), 1024 + 5, 1316, 8, &size);
  EXPECT_EQ(precise->child[1316]->counts[5], 1u);
}

// ---- Node operations ---------------------------------------------------------------------------------------------

TEST(Nodes4D, RootAndReset) {
  // Without a template argument the function gives the 4DxP root, which the static_assert pins
  // down; 4DxF has to name its child type.
  auto root = makeRootNode4D();
  static_assert(std::is_same_v<decltype(root), std::unique_ptr<Root4DxP>>);
  EXPECT_EQ(Root4DxP::kWeight, 49664u);
  EXPECT_TRUE(bruteforce::flatten(*root).paths.empty());
  for (const auto& c : root->child) EXPECT_EQ(c, nullptr);
  auto fast = makeRootNode4D<Node256_h3>();
  EXPECT_EQ(Root4DxF::kWeight, 49664u);
  EXPECT_TRUE(bruteforce::flatten(*fast).paths.empty());

  std::unique_ptr<Node1024_h1> holder = makeNode1024<Leaf1024>();
  holder->child[1023] = makeLeaf1024();
  bumpSlot(*holder->child[1023], 4);
  Node1024_h1* kept = holder.get();
  // Resetting a holder to the pointer it already owns must do nothing. Deleting first would leave
  // the holder with a dangling pointer and free the node a second time later, so the leaf's count
  // is read again below to show that the subtree survived.
  resetNode1024(holder, kept);  // its own node: nothing is freed
  ASSERT_EQ(holder.get(), kept);
  EXPECT_EQ(holder->child[1023]->counts[4], 1u);
  // Released from its unique_ptr, the node has no owner until resetNode1024 hands it to the
  // holder, so the test must not delete it. The null resets that follow cover both an occupied and
  // an already empty holder.
  auto* fresh = makeNode1024<Leaf1024>().release();
  resetNode1024(holder, fresh);
  EXPECT_EQ(holder.get(), fresh);
  resetNode1024(holder, nullptr);
  EXPECT_EQ(holder, nullptr);
  resetNode1024(holder, nullptr);
  EXPECT_EQ(holder, nullptr);
}

// ---- Size stop ---------------------------------------------------------------------------------------------------

namespace {

// The size before the fill is faked close to the limit, so a few rows can trigger a stop that
// would otherwise take about a gigabyte of nodes. stop_index is the row that crosses the limit,
// and last_values is that row as the log prints it.
struct StopCase {
  const char* what;
  uint64_t below_limit;  // trie size before the fill = kLimit - below_limit
  Columns4 columns;
  int32_t stop_index;  // -1: no stop
  std::string last_values;
};

// "full" is the weight of the root and one four-level path, so a first row of four regular values lands exactly
// on the limit.
template <class Cfg>
std::vector<StopCase> stopCases() {
  // In the first case the root and row 0 bring the size to exactly kLimit, row 1 has no regular
  // value and adds nothing, and row 2 opens a new path and stops the fill. In the second the root
  // alone ends 8 bytes above the limit, yet row 0 is still kept, because the test follows the
  // insertion.
  const uint64_t full = Cfg::kSize[4];
  const float fnan = std::numeric_limits<float>::quiet_NaN(), finf = std::numeric_limits<float>::infinity();
  // The expected texts print each value in its own element type: 0.1f is 0.1 and not its longer
  // double expansion, and the int64 9007199254740993 keeps its last digit, which a detour through
  // double would turn into 2.
  return {
      {"exactly the limit goes on; the next new node stops", full,
       {Column(std::vector<float>{1.5f, fnan, 0.1f, finf}), Column(std::vector<int32_t>{3, 0, -7, 0}),
        Column(std::vector<double>{0.1, -kInf, 2.5e-300, kNaN}), Column(std::vector<int64_t>{5, 0, 5, 5})},
       2, "@ 0: 0.1 @ 1: -7 @ 2: 2.5e-300 @ 3: 5"},
      {"already above after the root: row 0 is kept", Cfg::kSize[0] - 8,
       {Column(std::vector<float>{-fnan, 1.0f}), Column(std::vector<int32_t>{-2147483647 - 1, 5}),
        Column(std::vector<double>{-kInf, 1.0}), Column(std::vector<double>{0.30000000000000004, 1.0})},
       0, "@ 0: -nan @ 1: -2147483648 @ 2: -inf @ 3: 0.30000000000000004"},
      {"int64 beyond 2^53, float32 subnormal, the last row", full,
       {Column(std::vector<int64_t>{1, 1, 9007199254740993}), Column(std::vector<float>{1.0f, 1.0f, 1e-45f}),
        Column(std::vector<int32_t>{1, 1, 123}), Column(std::vector<double>{2, 2, 1e300})},
       2, "@ 0: 9007199254740993 @ 1: 1e-45 @ 2: 123 @ 3: 1e+300"},
      {"never above the limit", full,
       {Column(std::vector<double>{1.5, 1.5, kNaN}), Column(std::vector<double>{3.0, 3.0, 0.0}),
        Column(std::vector<double>{0.75, 0.75, 0.0}), Column(std::vector<double>{-2, -2, 0})},
       -1, ""},
  };
}

}  // namespace

// The row that takes the trie size above the limit is inserted and counted, the three error lines name it,
// later rows are neither read nor counted, the thread's record holds the rows kept, and the partial trie
// serializes into a valid buffer.
TYPED_TEST(Generator4D, SizeStop) {
  using Cfg = TypeParam;
  for (const auto& c : stopCases<Cfg>()) {
    SCOPED_TRACE(c.what);
    const uint64_t start = kLimit - c.below_limit;
    uint64_t size = start;
    auto counts = std::make_unique<SpecialValueCounts>();
    LogCapture capture(halvex::core::common::coreLogger(), "%l|%!|%v");
    std::unique_ptr<typename Cfg::Root> root;
    // The record belongs to the thread and outlives a fill, so a stop left by an earlier test
    // could be mistaken for this one's. The value read back is a number of rows, hence stop_index
    // + 1; without a stop it is empty.
    halvex::core::schema::clearSizeStop();
    EXPECT_NO_THROW(root = fill<Cfg>(c.columns, size, counts));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(halvex::core::schema::takeSizeStop(),
              c.stop_index < 0 ? std::nullopt : std::optional<int64_t>(c.stop_index + 1));
    const std::string loop = Cfg::kRowLoop;
    const auto rows = static_cast<std::size_t>(c.stop_index < 0 ? c.columns[0].view().length : c.stop_index + 1);
    if (c.stop_index >= 0) {
      EXPECT_GT(size, kLimit);
      EXPECT_EQ(capture.lines(),
                (std::vector<std::string>{
                    "error|" + loop + "|Trie size exceeded threshold limit of 1073741824.",
                    "error|" + loop + "|Insertion process stopped at index " + std::to_string(c.stop_index) +
                        " of the input dataset.",
                    "error|" + loop + "|Last filed values -> " + c.last_values}));
    } else {
      EXPECT_LE(size, kLimit);
      EXPECT_TRUE(capture.lines().empty());
    }
    // The reference must see only the rows up to and including the stop. Row 3 of the first case
    // holds an infinity and a NaN, so counting it by mistake would show in the special counters as
    // well as in the paths.
    std::vector<std::vector<double>> kept = doubles(c.columns);
    for (auto& v : kept) v.resize(rows);
    // The reservation is a capacity hint; the node bytes of this trie are what it would reserve in a real run.
    const auto buffer = Cfg::build(*root, size - start, counts);
    expectMatchesReference<Cfg>(buffer, kept, true);
  }
}

// ---- A real crossing of the size limit ---------------------------------------------------------------------------

namespace {

// Rows of four values of random sign and magnitude (2^-60 to 2^60), a zero or a NaN now and then: nearly every
// row opens a new path, so some 57000 rows take a 4DxP trie past 2^30 bytes.
Columns4 spreadColumns(std::size_t rows) {
  // The seed is fixed, but the standard leaves the distributions' algorithms to the library, so
  // the columns can differ between platforms. The test therefore works out the stopping row from
  // the data and does not write it down.
  std::mt19937_64 rng(20240229);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  std::uniform_int_distribution<int> exponent(-60, 60);
  std::uniform_int_distribution<int> pick(0, 31);
  std::vector<double> d[4];
  for (auto& column : d) {
    column.reserve(rows);
    for (std::size_t i = 0; i < rows; ++i) {
      // Of the 32 equally likely picks, 0 gives a zero and 1 a NaN; bit 1 makes 16 of the others
      // negative, and 14 stay positive. The magnitude is drawn even when it is not used, so each
      // value consumes the same sequence of draws.
      const int k = pick(rng);
      const double v = std::ldexp(mantissa(rng), exponent(rng));
      column.push_back(k == 0 ? 0.0 : k == 1 ? kNaN : (k & 2) ? -v : v);
    }
  }
  return {Column(d[0]), Column(d[1]), Column(d[2]), Column(d[3])};
}

// The trie size after each row, counted row by row from the node weights: the root, one 1024-slot node below a
// root slot with regular values, one more per new key prefix (a 1024-slot node, or a leaf on the fourth level).
struct SizeCount {
  uint64_t size = Precise::kSize[0];
  std::unordered_set<uint64_t> parents;  // level, slot and key prefix of every node below the root
  uint32_t nan = 0, zero = 0;

  void add(const std::array<double, 4>& row, bool mode) {
    uint32_t slot = 0;
    std::vector<uint32_t> regular;
    for (int d = 0; d < 4; ++d) {
      const uint32_t cls = encodeTLE(doubleToBits(row[d])).cls();
      nan += cls == 0;
      zero += cls == 4;
      slot = slot * 8 + cls;
    }
    const uint32_t mask = regularMask4D(slot);
    for (int d = 0; d < 4; ++d)
      if ((mask >> (3 - d)) & 1u) regular.push_back(Precise::chunk(row[d], mode));
    const int depth = static_cast<int>(regular.size());
    if (depth == 0) return;
    // A single code is already the key; only two or more are joined, the same split
    // KeyByRegularMask expects.
    const uint64_t key = depth == 1 ? regular[0] : Precise::combine(regular);
    for (int level = 1; level <= depth; ++level) {
      // A node is identified by the chunks above it, not by its own. With chunks 5 and 7, level 1
      // gives key >> 20 = 0, so all such rows of a slot share one node, and level 2 gives key >>
      // 10 = 5. The largest shift is 40, well within 64 bits.
      const uint64_t prefix = key >> (10 * (depth - level + 1));
      // The fields do not overlap: the prefix has at most 30 bits, the 12-bit slot sits in bits 42
      // to 53 and the level starts at bit 56. The depth can be left out because the slot already
      // determines it. An overlap would merge different nodes and make the size too small.
      const uint64_t id = uint64_t(level) << 56 | uint64_t(slot) << 42 | prefix;
      if (parents.insert(id).second) size += level == 4 ? 4224 : 12416;
    }
  }
};

}  // namespace

TEST(Generator4DxP, RealCrossingOfTheSizeLimit) {
  const Columns4 columns = spreadColumns(64000);
  const auto values = doubles(columns);
  SizeCount count;
  int32_t stop = -1;
  // Adding comes before the comparison, so the crossing row's nodes and specials are in the
  // totals, as the generator is expected to do. The loop then ends and the counters stay frozen at
  // that row.
  for (std::size_t i = 0; i < values[0].size() && stop < 0; ++i) {
    count.add({values[0][i], values[1][i], values[2][i], values[3][i]}, true);
    if (count.size > kLimit) stop = static_cast<int32_t>(i);
  }
  ASSERT_GE(stop, 0) << "the columns never reach the limit";

  LogCapture capture(halvex::core::common::coreLogger(), "%l|%v");
  const auto buffer = generate<Precise>(columns);
  const auto lines = capture.lines();
  const auto has = [&lines](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has("error|Trie size exceeded threshold limit of 1073741824."));
  EXPECT_TRUE(has("error|Insertion process stopped at index " + std::to_string(stop) + " of the input dataset."));
  const std::regex final_size(R"(info\|\[insert\] .* Final trie size: (\d+)\.)");
  std::smatch m;
  // The match holds iterators into the string it was made from, so the lambda takes each line by
  // reference and lines must stay alive until m[1] is read. any_of ends at the first hit, and no
  // later failed match can overwrite m.
  ASSERT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [&](const std::string& l) { return std::regex_match(l, m, final_size); }));
  EXPECT_EQ(std::stoull(m[1].str()), count.size);

  // The rows after the stop are not counted. (What a partial trie holds is checked row by row on small
  // columns by SizeStop; reading this one back would double the memory of the test.)
  const auto header = parseHeader(buffer);
  // With 64000 rows given and the stop earlier, NaNs and zeros keep coming in the unread rows.
  // Equal counts thus show that reading ended at the same row as in SizeCount.
  EXPECT_EQ(header.nan_count, count.nan);
  EXPECT_EQ(header.pos_zero_count, count.zero);
  EXPECT_EQ(header.pos_inf_count + header.neg_inf_count + header.neg_zero_count, 0u);
  EXPECT_EQ(buffer.size(), 49 + header.payload_length);
}
