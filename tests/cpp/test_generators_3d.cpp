// Three-dimensional generators: 3DxP and 3DxF.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "BruteForce.h"
#include "LogCapture.h"
#include "TypedColumns.h"
#include "common/Header.h"
#include "io/HalvexReader.h"
#include "registry/GeneratorRegistry.h"
#include "schema/SizeStopRecord.h"
#include "schema/detail/BinFill3D.h"
#include "schema/detail/NodeOps.h"
#include "schema/trie3d/3DxF.h"
#include "schema/trie3d/3DxP.h"
#include "schema/trie3d/Insert3D.h"

using ::halvex::core::serdes::bumpSlot;
using ::halvex::core::serdes::makeZeroNode;
using ::halvex::core::serdes::makeNode1024;
using ::halvex::core::serdes::testPresent1024;
using ::halvex::core::serdes::resetTrieNode16;

using halvex::core::common::ConfigWire;
using halvex::core::common::parseHeader;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr uint32_t kMax32 = std::numeric_limits<uint32_t>::max();

// Everything that tells the two configurations apart. Sizes and payload lengths are those of a trie holding
// one row whose path has 0, 1, 2 or 3 levels below the root.
struct Precise {
  using Root = Root3DxP;
  using Generator = halvex::core::schema::trie3d::Generator3DxP;
  static constexpr const char* kName = "3DxP";
  // Function name that the size-stop log lines must carry. The counted fill is given the same name
  // through HALVEX_LOG_SITE.
  static constexpr const char* kRowLoop = "insertRows_3D_3x10";
  static constexpr ConfigWire kWire = ConfigWire::Config_3D_Precise;
  // What HalvexReader::getBitLength reports for this configuration. It is not the width of a level
  // key, which is ten bits for 1024 slots.
  static constexpr int32_t kBitLength = 12;
  // Exclusive upper bound of a key within one level, so 1023 is the last one accepted.
  static constexpr uint32_t kLevelSlots = 1024;
  // Indexed by the number of regular values in the row. The last step is smaller, 35264 - 31040 =
  // 4224, because the third level is a leaf; a path of two levels still ends in a full node of
  // 12416.
  static constexpr uint64_t kSize[4] = {6208, 6208 + 12416, 6208 + 2 * 12416, 35264};
  // An empty trie has a payload of 69 bytes. One occupied root slot makes it 70, and each level of
  // a single-row path adds 130.
  static constexpr uint64_t kPayload[4] = {70, 200, 330, 460};
  static const bruteforce::MultiDimCodec& codec() { return bruteforce::kPrecise; }
  static std::vector<uint8_t> generate(const QuenArray& a, const QuenArray& b, const QuenArray& c, bool mode) {
    return generate_3DxP(a, b, c, mode);
  }
  // Creates the root in the caller's pointer and returns a reference to that same pointer, unlike
  // the two-dimensional fills, which return an owning one. Size and counters are added to, which
  // lets a test start them close to a limit.
  static std::unique_ptr<Root>& fill(std::unique_ptr<Root>& root, const QuenArray& a, const QuenArray& b,
                                     const QuenArray& c, uint64_t& size, std::unique_ptr<SpecialValueCounts>& counts,
                                     bool mode) {
    return execCreateAndInsert_3D_3x10(root, a, b, c, size, counts, mode);
  }
  // Inserts one row that is already classified. The slot packs three classes of three bits, the
  // key packs the codes of the regular values, and the mask names the regular dimensions, with bit
  // 2 for the first and bit 0 for the third.
  static void insert(Root* root, uint32_t key, uint32_t slot, uint32_t mask, uint64_t* size) {
    insertintoTrie_3D_3x10(root, key, slot, mask, size);
  }
  static std::vector<uint8_t> build(const Root& root, const SpecialValueCounts& counts, uint64_t size) {
    return buildBuffer_3DxP(root, counts, size);
  }
  // generate's fill: counted bins instead of nodes.
  using CountedCodec = halvex::core::schema::trie3d::Codec3DxP;
};

// Same interface as Precise with levels of 256 slots. CountedCodec is void, which makes
// SizeStopMatchesRowByRowInsert leave out its comparison with the counted bins.
struct Fast {
  using Root = Root3DxF;
  using Generator = halvex::core::schema::trie3d::Generator3DxF;
  static constexpr const char* kName = "3DxF";
  static constexpr const char* kRowLoop = "insertRows_3D_888";
  static constexpr ConfigWire kWire = ConfigWire::Config_3D_Fast;
  static constexpr int32_t kBitLength = 10;
  static constexpr uint32_t kLevelSlots = 256;
  // The leaf weighs 13440 - 12416 = 1024 here.
  static constexpr uint64_t kSize[4] = {6208, 6208 + 3104, 6208 + 2 * 3104, 13440};
  // Each level of a single-row path adds 34 bytes.
  static constexpr uint64_t kPayload[4] = {70, 104, 138, 172};
  static const bruteforce::MultiDimCodec& codec() { return bruteforce::kFast; }
  static std::vector<uint8_t> generate(const QuenArray& a, const QuenArray& b, const QuenArray& c, bool mode) {
    return generate_3DxF(a, b, c, mode);
  }
  static std::unique_ptr<Root>& fill(std::unique_ptr<Root>& root, const QuenArray& a, const QuenArray& b,
                                     const QuenArray& c, uint64_t& size, std::unique_ptr<SpecialValueCounts>& counts,
                                     bool mode) {
    return execCreateAndInsert_3D_888(root, a, b, c, size, counts, mode);
  }
  static void insert(Root* root, uint32_t key, uint32_t slot, uint32_t mask, uint64_t* size) {
    insertintoTrie_3D_888(root, key, slot, mask, size);
  }
  static std::vector<uint8_t> build(const Root& root, const SpecialValueCounts& counts, uint64_t size) {
    return buildBuffer_3DxF(root, counts, size);
  }
  using CountedCodec = void;
};

// buildBuffer of generate's counted bins.
template <class Cfg>
struct CountedPolicy {
  using Root = halvex::core::schema::trie3d::Bins3D<typename Cfg::CountedCodec>;
  static constexpr ConfigWire kWire = Cfg::kWire;
  // The bins must come out in the same wire format as the node trie, because
  // SizeStopMatchesRowByRowInsert compares the two buffers byte for byte.
  static void serialize(const Root& bins, std::vector<uint8_t>& out) {
    halvex::core::schema::trie3d::writeBins3D(bins, out);
  }
};

using typed::Column;
using typed::kTypes;
using typed::sampleColumn;
using typed::typeName;

// Shorthand for the tests that hold typed columns; the views are taken here, so the columns need
// to live only as long as the call.
template <class Cfg>
std::vector<uint8_t> generate(const Column& a, const Column& b, const Column& c, bool mode = true) {
  return Cfg::generate(a.view(), b.view(), c.view(), mode);
}

using typed::expectMatchesReference;

// The fixture carries no state. The configuration reaches each test as TypeParam, so every test of
// this suite runs once for Precise and once for Fast.
template <class Cfg>
class Generator3D : public ::testing::Test {};

using Configs = ::testing::Types<Precise, Fast>;
TYPED_TEST_SUITE(Generator3D, Configs, typed::ConfigNames);

}  // namespace

// Every element-type combination, special values included, reads back into the reference counts.
TYPED_TEST(Generator3D, RoundTripEveryElementTypeCombination) {
  using Cfg = TypeParam;
  // Three seeds are used per combination, 1 to 192 over all 64, so no two columns are drawn from
  // the same seed.
  uint32_t seed = 1;
  for (Quen_dtype t3 : kTypes) {
    for (Quen_dtype t2 : kTypes) {
      for (Quen_dtype t1 : kTypes) {
        SCOPED_TRACE(std::string(typeName(t1)) + "/" + typeName(t2) + "/" + typeName(t3));
        const Column a = sampleColumn(t1, 150, seed++), b = sampleColumn(t2, 150, seed++),
                     c = sampleColumn(t3, 150, seed++);
        // The seed moves on by three each time, so the mode alternates: it is 4 after the first
        // combination (true), 7 after the second (false), 10 after the third (true). Each
        // combination therefore runs in one mode, and half of them in each.
        const bool mode = seed % 2 == 0;
        expectMatchesReference<Cfg>(generate<Cfg>(a, b, c, mode), {a.doubles(), b.doubles(), c.doubles()}, mode);
      }
    }
  }
}

// Many rows over a few values, so paths are shared and counts grow; read back through HalvexReader.
TYPED_TEST(Generator3D, SharedPathsAndReader) {
  using Cfg = TypeParam;
  // The pool mixes regular values with a zero, a NaN and an infinity, so paths of different depths
  // sit side by side in one trie.
  const std::vector<double> pool{1.5, 1.5000001, -0.25, 3.0, 1e-300, 0.0, kNaN, -kInf};
  std::vector<double> x, y;
  std::vector<float> z;
  for (int i = 0; i < 4000; ++i) {
    x.push_back(pool[i % 8]);
    y.push_back(pool[(i / 8) % 8]);
    // The three indexes advance like the digits of a counter and repeat after 8 * 8 * 5 = 320
    // rows. Over 4000 rows each combination occurs 12 or 13 times. The fifth value, 1e-300, is too
    // small for a float and becomes 0, so z has a special value too.
    z.push_back(static_cast<float>(pool[(i / 64) % 5]));
  }
  const Column a(x), b(y), c(z);
  for (bool mode : {true, false}) {
    const auto buffer = generate<Cfg>(a, b, c, mode);
    expectMatchesReference<Cfg>(buffer, {a.doubles(), b.doubles(), c.doubles()}, mode);
    halvex::core::io::HalvexReader reader;
    reader.read(buffer);
    EXPECT_EQ(reader.getDims(), 3);
    EXPECT_EQ(reader.getBitLength(), Cfg::kBitLength);
  }
}

// One row each: root slot, levels below it, special counts, trie size and payload length.
TYPED_TEST(Generator3D, SingleRows) {
  using Cfg = TypeParam;
  const struct {
    double x, y, z;
    // The three classes packed as first << 6 | second << 3 | third. In these rows NaN is class 0,
    // positive infinity 1, 1.5 is 2, 0.25 is 3, either zero 4, -0.25 is 5, -2.5 is 6 and negative
    // infinity 7. So (1.5, 0.25, NaN) gives 128 + 24 + 0 = 152.
    uint32_t slot;
    // Number of regular values in the row, which is also the index into kSize and kPayload.
    int levels;
    uint32_t nan, pos_inf, neg_inf, pos_zero;
  } cases[] = {
      {kNaN, kInf, 0.0, 12, 0, 1, 1, 0, 1},
      {-0.0, -0.0, -0.0, 292, 0, 0, 0, 0, 3},
      {-kNaN, -kInf, 0.0, 0 << 6 | 7 << 3 | 4, 0, 1, 0, 1, 1},
      {1.5, kNaN, kNaN, 128, 1, 2, 0, 0, 0},
      {-2.5, kNaN, kNaN, 384, 1, 2, 0, 0, 0},
      {-kInf, 0.0, -7.0, 7 << 6 | 4 << 3 | 6, 1, 0, 0, 1, 1},
      {kInf, 0.5, -0.0, 1 << 6 | 3 << 3 | 4, 1, 0, 1, 0, 1},
      {1.5, 0.25, kNaN, 152, 2, 1, 0, 0, 0},
      {kNaN, -0.5, 3.0, 0 << 6 | 5 << 3 | 2, 2, 1, 0, 0, 0},
      {2.0, -kInf, 0.001, 2 << 6 | 7 << 3 | 3, 2, 0, 0, 1, 0},
      {1.5, -0.25, 3.0, 2 << 6 | 5 << 3 | 2, 3, 0, 0, 0, 0},
      {std::numeric_limits<double>::denorm_min(), -1e300, 1.0, 3 << 6 | 6 << 3 | 2, 3, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("row (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ", " + std::to_string(c.z) + ")");
    const Column a(std::vector<double>{c.x}), b(std::vector<double>{c.y}), d(std::vector<double>{c.z});
    std::unique_ptr<typename Cfg::Root> root;
    uint64_t size = 0;
    auto counts = std::make_unique<SpecialValueCounts>();
    Cfg::fill(root, a.view(), b.view(), d.view(), size, counts, true);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(size, Cfg::kSize[c.levels]);
    EXPECT_EQ(counts->nan_count, c.nan);
    EXPECT_EQ(counts->pos_inf_count, c.pos_inf);
    EXPECT_EQ(counts->neg_inf_count, c.neg_inf);
    EXPECT_EQ(counts->pos_zero_count, c.pos_zero);
    EXPECT_EQ(counts->neg_zero_count, 0u);
    const auto flat = bruteforce::flatten(*root);
    EXPECT_TRUE(flat.faults.empty());
    // A single row leaves one entry for the root slot and one for each level below it.
    ASSERT_EQ(flat.paths.size(), static_cast<std::size_t>(1 + c.levels));
    // The paths are ordered and a prefix sorts before its extensions, so the first entry is the
    // bare slot and the last one the complete path.
    EXPECT_EQ(flat.paths.begin()->first, bruteforce::Path{c.slot});
    EXPECT_EQ(static_cast<int>(flat.paths.rbegin()->first.size()), 1 + c.levels);
    for (const auto& [path, count] : flat.paths) EXPECT_EQ(count, 1u);

    // The checks above looked at the trie from the fill. This goes through generate, which for
    // Precise fills counted bins instead of nodes, so both ways are held to the same row.
    const auto buffer = generate<Cfg>(a, b, d);
    EXPECT_EQ(parseHeader(buffer).payload_length, Cfg::kPayload[c.levels]);
    expectMatchesReference<Cfg>(buffer, {{c.x}, {c.y}, {c.z}}, true);
  }
}

// Empty columns: the bare root, 6208 bytes, a 69-byte payload; the fill logs nothing.
TYPED_TEST(Generator3D, EmptyColumns) {
  using Cfg = TypeParam;
  // Three different element types, so the empty case passes through a mixed dispatch as well.
  const Column a(std::vector<double>{}), b(std::vector<int32_t>{}), c(std::vector<float>{});
  std::unique_ptr<typename Cfg::Root> root;
  uint64_t size = 0;
  auto counts = std::make_unique<SpecialValueCounts>();
  LogCapture capture;
  Cfg::fill(root, a.view(), b.view(), c.view(), size, counts, true);
  EXPECT_TRUE(capture.lines().empty());
  ASSERT_NE(root, nullptr);
  // The root is created and weighed even when there is no row to insert.
  EXPECT_EQ(size, 6208u);
  EXPECT_TRUE(bruteforce::flatten(*root).paths.empty());
  const auto buffer = generate<Cfg>(a, b, c);
  const auto header = parseHeader(buffer);
  EXPECT_EQ(header.payload_length, 69u);
  bruteforce::expectSpecials(header, {});
}

// A repeated row adds nothing to the trie size and counts 2 along its path.
TYPED_TEST(Generator3D, RepeatedRowSharesItsPath) {
  using Cfg = TypeParam;
  const Column a(std::vector<double>{1.5, 1.5}), b(std::vector<double>{-0.25, -0.25}), c(std::vector<double>{3, 3});
  std::unique_ptr<typename Cfg::Root> root;
  uint64_t size = 0;
  auto counts = std::make_unique<SpecialValueCounts>();
  Cfg::fill(root, a.view(), b.view(), c.view(), size, counts, true);
  // The size is that of one row: the second pass finds all its nodes in place. Both rows go to
  // slot 2 << 6 | 5 << 3 | 2 = 170.
  EXPECT_EQ(size, Cfg::kSize[3]);
  const auto flat = bruteforce::flatten(*root);
  ASSERT_EQ(flat.paths.size(), 4u);
  for (const auto& [path, count] : flat.paths) EXPECT_EQ(count, 2u);
}

// Integers and the equal doubles give the same classes, codes and paths.
TYPED_TEST(Generator3D, IntegerAndDoubleColumnsAgree) {
  using Cfg = TypeParam;
  const std::vector<int32_t> i32{2, -3, 0, 1, 1000000, -1};
  const std::vector<int64_t> i64{2, -3, 0, 1, 1000000, -1};
  const std::vector<double> f64{2.0, -3.0, 0.0, 1.0, 1e6, -1.0};
  // All six values are exact in a float32, 1000000 being below 2^24, so the four columns hold
  // equal numbers and any difference in the bytes must come from the type handling.
  const std::vector<float> f32{2.0f, -3.0f, 0.0f, 1.0f, 1e6f, -1.0f};
  const auto expected = generate<Cfg>(Column(f64), Column(f64), Column(f64));
  // Between them, these two calls put int32 into the first and third dimension, int64 into the
  // second and first, and float32 into the third and second.
  EXPECT_EQ(generate<Cfg>(Column(i32), Column(i64), Column(f32)), expected);
  EXPECT_EQ(generate<Cfg>(Column(i64), Column(f32), Column(i32)), expected);
}

// The six progress lines, one trace ID throughout.
TYPED_TEST(Generator3D, ProgressLines) {
  using Cfg = TypeParam;
  const Column a(std::vector<double>{1.5, kNaN, 2.0}), b(std::vector<float>{0.25f, 1.0f, 0.0f}),
      c(std::vector<int64_t>{7, 8, 9});
  const std::regex uuid("\\[traceID: ([0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12})\\]");
  for (bool mode : {true, false}) {
    LogCapture capture(halvex::core::common::coreLogger(), "%l %v");
    const auto buffer = generate<Cfg>(a, b, c, mode);
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 6u);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(lines[0], m, uuid));
    const std::string id = m[1], n = Cfg::kName, mode_text = mode ? "true" : "false";
    // Rows: classes (2, 3, 2), (0, 2, 2), (2, 4, 2): one path of three levels and two of two.
    std::unique_ptr<typename Cfg::Root> root;
    uint64_t size = 0;
    auto counts = std::make_unique<SpecialValueCounts>();
    // The expected size comes from a separate fill. The log lines were copied before it, so this
    // call cannot alter what is compared.
    Cfg::fill(root, a.view(), b.view(), c.view(), size, counts, mode);
    const std::string s = std::to_string(size);
    // The three rows go to different root slots and share nothing. Each two-level row adds two
    // full nodes, so Precise gives 35264 + 2 * 24832 = 84928 and Fast 13440 + 2 * 6208 = 25856.
    EXPECT_EQ(size, Cfg::kSize[3] + 2 * (Cfg::kSize[2] - Cfg::kSize[0]));
    const std::vector<std::string> expected{
        "info [generate] [traceID: " + id + "] Generating " + n +
            " Trie for 3 values in dim1, 3 values in dim2 and 3 values in dim3 using default_mode " + mode_text + ".",
        "info [insert] [traceID: " + id +
            "] Filing and inserting 3 values for dim1, 3 values for dim2 and 3 values for dim3 using default_mode " +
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
TYPED_TEST(Generator3D, UnequalLengths) {
  using Cfg = TypeParam;
  // Each dimension is the odd one out at least once, and one case has two empty columns beside a
  // single value.
  const struct {
    std::size_t n1, n2, n3;
  } cases[] = {{5, 5, 4}, {5, 4, 5}, {4, 5, 5}, {0, 0, 1}, {7, 6, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.n1) + "/" + std::to_string(c.n2) + "/" + std::to_string(c.n3));
    // The first two columns hold nothing but NaN and zero, so a row taken before the length check
    // would show up in the counters below.
    const Column a(std::vector<double>(c.n1, kNaN)), b(std::vector<int32_t>(c.n2, 0)),
        d(std::vector<double>(c.n3, 1.5));
    std::unique_ptr<typename Cfg::Root> root;
    uint64_t size = 0;
    auto counts = std::make_unique<SpecialValueCounts>();
    try {
      Cfg::fill(root, a.view(), b.view(), d.view(), size, counts, true);
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "Dimensions must be of equal length");
    }
    // The caller's pointer stays null, so the lengths are compared before the root is made.
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(counts->nan_count + counts->pos_zero_count, 0u);

    LogCapture capture;
    EXPECT_THROW(generate<Cfg>(a, b, d), std::invalid_argument);
    EXPECT_EQ(capture.lines().size(), 2u);  // the two lines before the fill
  }
}

// The generator class checks the array count first and otherwise gives the generation function's bytes.
TYPED_TEST(Generator3D, GeneratorClass) {
  using Cfg = TypeParam;
  const Column a = sampleColumn(Quen_dtype::Float, 100, 11), b = sampleColumn(Quen_dtype::Int64, 100, 12),
               c = sampleColumn(Quen_dtype::Double, 100, 13);
  const QuenArray va = a.view(), vb = b.view(), vc = c.view();
  typename Cfg::Generator generator;
  halvex::core::api::HalvexGenerator& g = generator;
  // No arrays, one too few and one too many.
  const std::vector<std::vector<const QuenArray*>> wrong{{}, {&va, &vb}, {&va, &vb, &vc, &va}};
  for (const auto& arrays : wrong) {
    LogCapture capture;
    try {
      g.generate(arrays, true);
      ADD_FAILURE() << "no exception for " << arrays.size() << " arrays";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "Expected exactly 3 arrays for 3D generation");
    }
    EXPECT_TRUE(capture.lines().empty());
  }
  // The mode is false here, so a generator that ignored the argument and used the default would
  // give itself away.
  EXPECT_EQ(g.generate({&va, &vb, &vc}, false), Cfg::generate(va, vb, vc, false));
}

// The registry's generators give the bytes of the generation functions.
TYPED_TEST(Generator3D, RegistryFactory) {
  using Cfg = TypeParam;
  const Column a = sampleColumn(Quen_dtype::Double, 200, 31), b = sampleColumn(Quen_dtype::Int32, 200, 32),
               c = sampleColumn(Quen_dtype::Float, 200, 33);
  const QuenArray va = a.view(), vb = b.view(), vc = c.view();
  auto generator = halvex::core::api::HalvexGeneratorFactory(Cfg::kWire);
  ASSERT_NE(generator, nullptr);
  EXPECT_EQ(generator->generate({&va, &vb, &vc}, true), Cfg::generate(va, vb, vc, true));
}

// An element type outside the four fails in the dispatch, after the first two progress lines.
TYPED_TEST(Generator3D, UnknownElementType) {
  using Cfg = TypeParam;
  const Column a(std::vector<double>{1.0}), b(std::vector<double>{2.0}), c(std::vector<double>{3.0});
  for (int bad : {0, 1, 2}) {
    QuenArray views[] = {a.view(), b.view(), c.view()};
    // Only the type changes; the data pointer and length still describe a real column. Each
    // dimension takes its turn, since each one is dispatched on.
    views[bad].type = static_cast<Quen_dtype>(4);
    LogCapture capture;
    try {
      Cfg::generate(views[0], views[1], views[2], true);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Unknown data type in QuenArray");
    }
    EXPECT_EQ(capture.lines().size(), 2u);
  }
}

// The depth under a root slot follows the classes in the slot, whatever the special counter reports: a fill
// without a counters record (countSpecialTLE then says "not special" for every class) still builds the trie
// the readers derive from the slots.
TYPED_TEST(Generator3D, DepthFollowsTheClassesNotTheCounter) {
  using Cfg = TypeParam;
  const Column a = sampleColumn(Quen_dtype::Double, 300, 21), b = sampleColumn(Quen_dtype::Float, 300, 22),
               c = sampleColumn(Quen_dtype::Int32, 300, 23);
  std::unique_ptr<typename Cfg::Root> root;
  uint64_t size = 0;
  // Null on purpose: the fill has to accept it and take the depth from the classes.
  std::unique_ptr<SpecialValueCounts> no_counts;
  Cfg::fill(root, a.view(), b.view(), c.view(), size, no_counts, true);
  ASSERT_NE(root, nullptr);
  const auto ref = bruteforce::countND({a.doubles(), b.doubles(), c.doubles()}, Cfg::codec(), true);
  // Specials are left out of the comparison because this fill had nowhere to count them.
  EXPECT_EQ(bruteforce::flatten(*root).paths, ref.paths);
  // And the serialized trie reads back whole.
  const auto buffer = Cfg::build(*root, SpecialValueCounts{}, size);
  // The header was written with all counters at zero, yet the trie reads back whole, so the reader
  // does not need them to find the depth.
  auto back = bruteforce::readTrie<typename Cfg::Root>(buffer);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(bruteforce::flatten(*back).paths, ref.paths);
}

// The special counters stop at 2^32 - 1 (three specials per row can pass it within 2^31 rows), and saturated
// counters leave the trie as it is.
TYPED_TEST(Generator3D, SpecialCountersSaturate) {
  using Cfg = TypeParam;
  const Column a(std::vector<double>{kNaN, 0.0, kInf, 1.5}), b(std::vector<double>{-kInf, kNaN, 0.0, kNaN}),
      c(std::vector<double>{0.0, -kInf, kNaN, 2.5});
  std::unique_ptr<typename Cfg::Root> root;
  uint64_t size = 0;
  // The rows add one positive infinity, two negative ones, three zeros and four NaNs. The two
  // infinity counters land exactly on the ceiling, the zero counter is full from the start, and
  // the NaN counter has room for one and would wrap to 2.
  auto counts = std::make_unique<SpecialValueCounts>();
  *counts = SpecialValueCounts{kMax32 - 1, kMax32 - 2, kMax32, 0, kMax32 - 1};
  Cfg::fill(root, a.view(), b.view(), c.view(), size, counts, true);
  EXPECT_EQ(counts->pos_inf_count, kMax32);
  EXPECT_EQ(counts->neg_inf_count, kMax32);
  EXPECT_EQ(counts->pos_zero_count, kMax32);
  EXPECT_EQ(counts->neg_zero_count, 0u);
  EXPECT_EQ(counts->nan_count, kMax32);
  ASSERT_NE(root, nullptr);
  // All four rows must be in the trie, though three of them met a counter that was already full.
  EXPECT_EQ(bruteforce::flatten(*root).paths,
            bruteforce::countND({a.doubles(), b.doubles(), c.doubles()}, Cfg::codec(), true).paths);
  const auto header = parseHeader(Cfg::build(*root, *counts, size));
  EXPECT_EQ(header.nan_count, kMax32);
  EXPECT_EQ(header.pos_zero_count, kMax32);
}

// The insert's guards and its null root.
TYPED_TEST(Generator3D, InsertGuards) {
  using Cfg = TypeParam;
  typename Cfg::Root root{};
  uint64_t size = 0;
  const struct {
    uint32_t key, slot, mask;
  } refused[] = {{0, 512, 0}, {0, 4095, 7}, {Cfg::kLevelSlots, 128, 4}, {Cfg::kLevelSlots + 5, 2, 1}};
  for (const auto& r : refused) {
    try {
      Cfg::insert(&root, r.key, r.slot, r.mask, &size);
      ADD_FAILURE() << "no exception for slot " << r.slot << " key " << r.key;
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "invalid bitset position");
    }
  }
  // The highest key of a level is accepted in the slot that was just refused for a key one larger.
  EXPECT_NO_THROW(Cfg::insert(&root, Cfg::kLevelSlots - 1, 128, 4, &size));
  EXPECT_EQ(root.counts[128], 2u);  // the refused one-value key was counted in the root before its guard
  {
    LogCapture capture(halvex::core::common::coreLogger(), "%l %v");
    Cfg::insert(nullptr, 0, 0, 0, &size);
    // A null root is logged and ignored without an exception, so the loop that called the insert
    // carries on.
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"error Root is null."});
  }
}

// ---- Size stop --------------------------------------------------------------------------------------------------

namespace {

// Equal to 2^30. The fill stops when the size is greater than this, so a trie of exactly this size
// still takes rows.
constexpr uint64_t kLimit = 1073741824;

struct StopCase {
  const char* what;
  // Starting the size counter this close to the limit lets a few small nodes cross it, without a
  // trie of that size in memory.
  uint64_t below_limit;  // trie size before the fill = kLimit - below_limit
  Column x, y, z;
  // Index of the row that crosses the limit. That row is still kept, so stop_index + 1 rows are in
  // the trie.
  int32_t stop_index;  // -1: no stop
  // Text of the third error line. Values are expected as their own element type prints them, so a
  // float32 0.1 reads 0.1 and not its longer double expansion.
  std::string last_values;
};

// Rows are (float32, int32, float64) unless a case says otherwise. "full" is the weight of the root and one
// three-level path, so a first row of three regular values lands exactly on the limit.
template <class Cfg>
std::vector<StopCase> stopCases() {
  const uint64_t full = Cfg::kSize[3];
  const float fnan = std::numeric_limits<float>::quiet_NaN();
  // In the first case row 0 lands exactly on the limit, row 1 holds specials alone and adds no
  // node, and row 2 opens slot 3 << 6 | 6 << 3 | 3 = 243 and crosses it. In the second the root
  // alone ends 8 bytes above the limit, but the size is checked after a row, so row 0 still goes
  // in. In the third, 9007199254740993 is 2^53 + 1, which a double cannot hold, so it must be
  // printed from the int64.
  return {
      {"exactly the limit goes on; the next new node stops", full,
       Column(std::vector<float>{1.5f, fnan, 0.1f, std::numeric_limits<float>::infinity()}),
       Column(std::vector<int32_t>{3, 0, -7, 0}), Column(std::vector<double>{0.1, -kInf, 2.5e-300, kNaN}), 2,
       "@ 0: 0.1 @ 1: -7 @ 2: 2.5e-300"},
      {"already above after the root: row 0 is kept", Cfg::kSize[0] - 8,
       Column(std::vector<float>{0.3f, 1.0f}), Column(std::vector<int32_t>{-2147483647 - 1, 5}),
       Column(std::vector<double>{0.30000000000000004, 1.0}), 0, "@ 0: 0.3 @ 1: -2147483648 @ 2: 0.30000000000000004"},
      {"int64 beyond 2^53, float32 subnormal", full,
       Column(std::vector<int64_t>{1, 1, 9007199254740993, 4}), Column(std::vector<float>{1.0f, 1.0f, 1e-45f, 2.0f}),
       Column(std::vector<int32_t>{1, 1, 123, 4}), 2, "@ 0: 9007199254740993 @ 1: 1e-45 @ 2: 123"},
      {"never above the limit", full, Column(std::vector<double>{1.5, 1.5, kNaN}),
       Column(std::vector<double>{3.0, 3.0, 0.0}), Column(std::vector<double>{0.75, 0.75, 0.0}), -1, ""},
  };
}

}  // namespace

// The row that takes the trie size above the limit is inserted and counted, the three error lines name it,
// later rows are neither read nor counted, the thread's record holds the rows kept, and the partial trie
// serializes into a valid buffer.
TYPED_TEST(Generator3D, SizeStop) {
  using Cfg = TypeParam;
  for (const auto& c : stopCases<Cfg>()) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<typename Cfg::Root> root;
    const uint64_t start = kLimit - c.below_limit;
    uint64_t size = start;
    auto counts = std::make_unique<SpecialValueCounts>();
    // The pattern gives level, function and message, so the name of the row loop is checked along
    // with the text.
    LogCapture capture(halvex::core::common::coreLogger(), "%l|%!|%v");
    // The record belongs to the thread and could still hold a stop from an earlier test, which
    // would spoil the case that expects none.
    halvex::core::schema::clearSizeStop();
    // Reaching the limit is not an error for the caller: the fill returns normally with a partial
    // trie.
    EXPECT_NO_THROW(Cfg::fill(root, c.x.view(), c.y.view(), c.z.view(), size, counts, true));
    ASSERT_NE(root, nullptr);
    // The record holds a number of rows, one more than the index in the log line, and is empty
    // when the fill ran to the end.
    EXPECT_EQ(halvex::core::schema::takeSizeStop(),
              c.stop_index < 0 ? std::nullopt : std::optional<int64_t>(c.stop_index + 1));
    const std::string loop = Cfg::kRowLoop;
    const auto rows = static_cast<std::size_t>(c.stop_index < 0 ? c.x.view().length : c.stop_index + 1);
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
    // Cuts a reference column to the rows that were kept. It takes the vector by value, so the
    // source column stays whole.
    auto head = [rows](std::vector<double> v) {
      v.resize(rows);
      return v;
    };
    const std::vector<std::vector<double>> kept{head(c.x.doubles()), head(c.y.doubles()), head(c.z.doubles())};
    // The reservation is a capacity hint; the node bytes of this trie are what it would reserve in a real run.
    const auto buffer = Cfg::build(*root, *counts, size - start);
    expectMatchesReference<Cfg>(buffer, kept, true);
  }
}

// The fill against inserting row by row with the public insert and checking the size after each row: for stops
// that land inside, at the edges of and after the fill's classification blocks, the same rows are taken, the same
// lines logged and the same partial trie, counts and trie size result.
TYPED_TEST(Generator3D, SizeStopMatchesRowByRowInsert) {
  using Cfg = TypeParam;
  const auto& codec = Cfg::codec();
  const Column a = sampleColumn(Quen_dtype::Double, 1500, 91), b = sampleColumn(Quen_dtype::Float, 1500, 92),
               c = sampleColumn(Quen_dtype::Int64, 1500, 93);
  // The reference classifies doubles, whereas the fill below reads the typed columns.
  const auto xs = a.doubles(), ys = b.doubles(), zs = c.doubles();
  const auto n = static_cast<int32_t>(xs.size());

  // Reference: the row loop written out with the public insert; returns the trie size after each row taken.
  auto reference = [&](uint64_t start, std::unique_ptr<typename Cfg::Root>& root, SpecialValueCounts& counts,
                       std::vector<std::string>& lines) {
    root = std::make_unique<typename Cfg::Root>();
    // The insert adds just the nodes it creates, so the weight of the root has to be put in by
    // hand to match the fill.
    uint64_t size = start + Cfg::Root::kWeight;
    std::vector<uint64_t> sizes;
    LogCapture capture(halvex::core::common::coreLogger(), "%l|%v");
    for (int32_t i = 0; i < n; ++i) {
      const double v[3] = {xs[i], ys[i], zs[i]};
      uint32_t slot = 0;
      std::vector<uint32_t> regular;
      for (double x : v) {
        const uint64_t bits = doubleToBits(x);
        const uint32_t cls = encodeTLE(bits).cls();
        // After three rounds the first dimension has been shifted furthest and stands in bits 6 to
        // 8.
        slot = slot << 3 | cls;
        // Plain increments are enough here, since 1500 rows of three values stay far below the
        // ceiling at which the fill saturates. Class 4 covers both zeros.
        switch (cls) {
          case 0: ++counts.nan_count; break;
          case 1: ++counts.pos_inf_count; break;
          case 4: ++counts.pos_zero_count; break;
          case 7: ++counts.neg_inf_count; break;
          default: regular.push_back(codec.chunk(bits, true));
        }
      }
      // A row of specials uses key 0, a single regular value its bare code, and two or three
      // regular values their codes combined in dimension order.
      const uint64_t key = regular.empty() ? 0 : regular.size() == 1 ? regular[0] : codec.combine(regular);
      Cfg::insert(root.get(), static_cast<uint32_t>(key), slot, regularMask3D(slot), &size);
      // Recorded before the limit check, so the last entry belongs to the row that stopped the
      // loop.
      sizes.push_back(size);
      if (size > kLimit) {
        HALVEX_LOG_ERROR(halvex::core::common::coreLogger(), "", "stop at {}", i);
        break;
      }
    }
    lines = capture.lines();
    return sizes;
  };

  std::unique_ptr<typename Cfg::Root> unused;
  SpecialValueCounts unused_counts{};
  std::vector<std::string> unused_lines;
  // From a start of 0 this run takes all 1500 rows: even with three new nodes for each row,
  // Precise stays under 44 million bytes. growth[i] is the size after row i, root included.
  const auto growth = reference(0, unused, unused_counts, unused_lines);
  // Rows whose insert creates a node: a start of kLimit - growth[k - 1] stops the fill at row k.
  std::vector<int32_t> stops;
  // Wanted stops near the start, around rows 256 and 512, and well inside the data. Each moves
  // forward to the next row that creates a node, since a row that adds nothing cannot cross the
  // limit. The list starts at 1 because k - 1 is used as an index.
  for (int32_t want : {1, 255, 256, 257, 511, 512, 700, 1400}) {
    int32_t k = want;
    while (k < n && growth[k] == growth[k - 1]) ++k;
    if (k < n) stops.push_back(k);
  }
  ASSERT_FALSE(stops.empty());
  for (int32_t k : stops) {
    SCOPED_TRACE("stop at row " + std::to_string(k));
    // With this start the size is exactly the limit after row k - 1, which does not stop the fill,
    // and row k then takes it above.
    const uint64_t start = kLimit - growth[k - 1];
    std::unique_ptr<typename Cfg::Root> want_root;
    SpecialValueCounts want_counts{};
    std::vector<std::string> want_lines;
    const auto sizes = reference(start, want_root, want_counts, want_lines);
    // Confirms that the reference itself stopped at row k, before anything is compared with it.
    ASSERT_EQ(sizes.size(), static_cast<size_t>(k) + 1);

    std::unique_ptr<typename Cfg::Root> root;
    uint64_t size = start;
    auto counts = std::make_unique<SpecialValueCounts>();
    LogCapture capture(halvex::core::common::coreLogger(), "%l|%v");
    Cfg::fill(root, a.view(), b.view(), c.view(), size, counts, true);
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "error|Insertion process stopped at index " + std::to_string(k) + " of the input dataset.");
    EXPECT_EQ(size, sizes.back());
    const auto want = Cfg::build(*want_root, want_counts, size);
    // Equal buffers cover the special counts in the header and the trie in the payload. Both sides
    // are given the same size, so the third argument cannot cause a difference.
    EXPECT_EQ(Cfg::build(*root, *counts, size), want);

    // For Fast this branch is discarded and not instantiated, which it must be, as Bins3D has no
    // codec to work with there.
    if constexpr (!std::is_void_v<typename Cfg::CountedCodec>) {
      // generate's counted fill from the same start: the same stop, lines, trie size and bytes.
      using Codec = typename Cfg::CountedCodec;
      uint64_t counted_size = start;
      SpecialValueCounts counted_counts{};
      LogCapture counted_capture(halvex::core::common::coreLogger(), "%l|%v");
      const auto bins = halvex::core::schema::trie3d::fillBins3D<Codec>(a.view(), b.view(), c.view(), counted_size,
                                                                        counted_counts, true,
                                                                        HALVEX_LOG_SITE(Cfg::kRowLoop));
      // The counted fill creates no nodes but has to report the weight the node trie would have;
      // otherwise it would stop at another row.
      EXPECT_EQ(counted_capture.lines(), lines);
      EXPECT_EQ(counted_size, sizes.back());
      EXPECT_EQ(halvex::core::schema::buildBuffer<CountedPolicy<Cfg>>(*bins, counted_counts, counted_size), want);
    }
  }
}

// ---- Shared node operations -------------------------------------------------------------------------------------

TEST(NodeOps3D, PreciseAndFastOperations) {
  // The template argument is the type of the children, not of the node made: this node takes
  // leaves, and level1 below takes nodes like this one.
  auto level2 = makeNode1024<Leaf1024>();
  EXPECT_FALSE(testPresent1024(*level2, 1023));
  // Raises the count and sets the presence bit in one step, so a slot with a count is also marked
  // present.
  bumpSlot(*level2, 1023);
  EXPECT_TRUE(testPresent1024(*level2, 1023));
  EXPECT_THROW(testPresent1024(*level2, 1024), std::out_of_range);
  auto leaf = makeLeaf1024();
  // The position is 2^40, whose low 32 bits are zero. Cut to 32 bits it would pass as slot 0, so
  // the check has to see the full width.
  EXPECT_THROW(testPresent1024(*leaf, uint64_t{1} << 40), std::out_of_range);
  bumpSlot(*leaf, 7);
  assignLeaf1024(level2->child[1023], std::move(leaf));
  // Ownership has moved into the child slot and the source pointer is left null.
  EXPECT_EQ(leaf, nullptr);
  EXPECT_EQ(level2->child[1023]->counts[7], 1u);

  auto level1 = makeNode1024<Node1024_h1>();
  assignNode1024(level1->child[3], std::move(level2));
  EXPECT_EQ(level2, nullptr);
  assignNode1024(level1->child[3], makeNode1024<Leaf1024>());  // replaces (and frees) the old subtree
  // The replaced node had a count of 1 in slot 1023, so a zero shows that the fresh one is in
  // place.
  EXPECT_EQ(level1->child[3]->counts[1023], 0u);
  auto top = makeNode1024<Node1024_h2>();
  std::unique_ptr<Node1024_h3> branch;
  assignNode1024Branch(branch, std::move(top));
  EXPECT_NE(branch, nullptr);

  auto fast = makeNode256<Node256_h2>();
  assignTrieNode16(fast->child[9], makeTrieNode16());
  fast->child[9]->child[1] = makeZeroNode<TrieNode16Level1>();
  // Ownership of this raw pointer passes to the child slot in the reset below, so the test must
  // not delete it.
  auto* fresh = new TrieNode16();
  resetTrieNode16(fast->child[9], fresh);
  EXPECT_EQ(fast->child[9].get(), fresh);
  // The old node had a child in slot 1, set just above. The new one has none, so the whole node
  // was exchanged and nothing was carried over.
  EXPECT_EQ(fast->child[9]->child[1], nullptr);
  // The operand of sizeof is not evaluated, so no node is created. The check fixes the counts at
  // 256 entries of four bytes.
  static_assert(sizeof(makeNode256<Node256_h3>()->counts) == 256 * 4);
}
