// Compact Precise generators: 2DxPc, 3DxPc and 4DxPc.

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BruteForce.h"
#include "CompactPayload.h"
#include "LogCapture.h"
#include "PayloadTestUtil.h"
#include "TriePaths.h"
#include "TypedColumns.h"
#include "common/Header.h"
#include "io/HalvexReader.h"
#include "registry/GeneratorRegistry.h"
#include "schema/SizeStopRecord.h"
#include "halvex-core-internal/src/schema/trie2d/2DxPc.h"
#include "halvex-core-internal/src/schema/trie2d/CompactPayload2D.h"
#include "halvex-core-internal/src/schema/trie3d/3DxPc.h"
#include "halvex-core-internal/src/schema/trie3d/CompactPayload3D.h"
#include "halvex-core-internal/src/schema/trie4d/4DxPc.h"
#include "halvex-core-internal/src/schema/trie4d/CompactPayload4D.h"

using ::halvex::core::serdes::makeZeroNode;
using ::halvex::core::serdes::childAt;

using halvex::core::common::ConfigWire;
using halvex::core::common::parseHeader;
namespace trie2d = halvex::core::internal::schema::trie2d;
namespace trie3d = halvex::core::internal::schema::trie3d;
namespace trie4d = halvex::core::internal::schema::trie4d;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr uint32_t kMax32 = std::numeric_limits<uint32_t>::max();
// This is 2^30, the trie size above which the fill stops. SizeStop derives its starting size from
// it and also spells the same number out in the expected log text, so the two have to change
// together.
constexpr uint64_t kLimit = 1073741824;

using Views = std::vector<QuenArray>;

// Everything that tells the configurations apart: geometry, names, texts and entry points.
struct Compact2D {
  using Root = Root2DxPc;
  using Generator = trie2d::Generator2DxPc;
  // Each dimension supplies three bits of the root slot and, when its value is regular, ten bits
  // of the key. Two dimensions therefore give a root of 64 slots and a key of at most 20 bits.
  static constexpr std::size_t kDims = 2;
  static constexpr const char* kName = "2DxPc";
  static constexpr ConfigWire kWire = halvex::core::common::kConfig2DxPc;
  // The log tests compare kGenerate, kRowLoop and kInsert with the function name the logger
  // prints, so renaming a library function breaks them. kRowLoop holds one lambda per dimension,
  // so changing how the element-type dispatch is nested changes that text too.
  static constexpr const char* kGenerate = "halvex::core::internal::schema::trie2d::generate_2d_866";
  static constexpr const char* kRowLoop =
      "halvex::core::internal::schema::trie2d::execCreateAndInsert_2D_20::<lambda_1>::()::<lambda_1>::operator ()";
  static constexpr const char* kInsert = "halvex::core::internal::schema::trie2d::insertintoTLETrie_2D";
  static constexpr const char* kNullRoot = "Root is null in insertintoTLETrie_2D.";
  static constexpr const char* kArrayCount = "Generator2DxPc requires exactly 2 input arrays";
  // Trie size added by the first row of a new path of n regular values.
  static uint64_t pathWeight(std::size_t n) { return n == 1 ? 3104 + 776 : 3104 + 776 + 256; }
  // Chunk widths in bits, highest chunk first; they add up to 10 for each regular value. With one
  // value, 2.5 codes as 592, which splits into 592 >> 2 = 148 and 592 & 3 = 0.
  static std::vector<int> cut(std::size_t n) { return n == 1 ? std::vector<int>{8, 2} : std::vector<int>{8, 6, 6}; }
  // Slots of the node on each level, which can be more than the chunk needs: the 2-bit chunk of a
  // one-value path still sits in a 64-slot node and reaches just slots 0 to 3. Node sizes
  // therefore cannot be computed from the chunk widths.
  static std::vector<std::size_t> levels(std::size_t n) {
    return n == 1 ? std::vector<std::size_t>{256, 64} : std::vector<std::size_t>{256, 64, 64};
  }
  static std::vector<uint8_t> generate(const Views& v, bool mode) { return trie2d::generate_2d_866(v[0], v[1], mode); }
  static std::unique_ptr<Root> fill(const Views& v, uint64_t& size, std::unique_ptr<SpecialValueCounts>& counts,
                                    bool mode) {
    return trie2d::execCreateAndInsert_2D_20(v[0], v[1], size, counts, mode);
  }
  // A 20-bit key fits in 32 bits, so the narrowing loses nothing; the same holds for the 30-bit
  // key of the three-dimensional configuration.
  static void insert(Root* root, uint64_t key, uint32_t slot, uint32_t mask, uint64_t* size) {
    trie2d::insertintoTLETrie_2D(root, static_cast<uint32_t>(key), slot, mask, size);
  }
  static void serialize(const Root& root, std::vector<uint8_t>& out) { serialize_2DxPc(root, out); }
};

struct Compact3D {
  using Root = Root3DxPc;
  using Generator = trie3d::Generator3DxPc;
  static constexpr std::size_t kDims = 3;
  static constexpr const char* kName = "3DxPc";
  static constexpr ConfigWire kWire = halvex::core::common::kConfig3DxPc;
  static constexpr const char* kGenerate = "halvex::core::internal::schema::trie3d::generate3DxPc";
  static constexpr const char* kRowLoop =
      "halvex::core::internal::schema::trie3d::execCreateAndInsert3D5x6::<lambda_1>::()::<lambda_1>::()::<lambda_1>::"
      "operator ()";
  static constexpr const char* kInsert = "halvex::core::internal::schema::trie3d::insertintoTrie3D5x6";
  static constexpr const char* kNullRoot = "Root is null.";
  static constexpr const char* kArrayCount = "Generator3DxPc requires exactly 3 input arrays";
  // An inner node of 64 slots weighs 776 and the leaf on the fifth level 264. One value makes two
  // inner nodes (1552), two values make four (3104), and three values make four plus the leaf
  // (3104 + 264 = 3368).
  static uint64_t pathWeight(std::size_t n) { return n == 1 ? 1552 : n == 2 ? 3104 : 3368; }
  static std::vector<int> cut(std::size_t n) {
    if (n == 1) return {6, 4};
    if (n == 2) return {6, 6, 6, 2};
    return {6, 6, 6, 6, 6};
  }
  static std::vector<std::size_t> levels(std::size_t n) {
    // Two, four or five levels, one for each chunk that cut returns for the same n. The 4-bit and
    // 2-bit last chunks also live in 64-slot nodes.
    return std::vector<std::size_t>(n == 1 ? 2 : n == 2 ? 4 : 5, 64);
  }
  static std::vector<uint8_t> generate(const Views& v, bool mode) {
    return trie3d::generate3DxPc(v[0], v[1], v[2], mode);
  }
  static std::unique_ptr<Root> fill(const Views& v, uint64_t& size, std::unique_ptr<SpecialValueCounts>& counts,
                                    bool mode) {
    return trie3d::execCreateAndInsert3D5x6(v[0], v[1], v[2], size, counts, mode);
  }
  static void insert(Root* root, uint64_t key, uint32_t slot, uint32_t mask, uint64_t* size) {
    trie3d::insertintoTrie3D5x6(root, static_cast<uint32_t>(key), slot, mask, size);
  }
  static void serialize(const Root& root, std::vector<uint8_t>& out) { serialize_3DxPc(root, out); }
};

struct Compact4D {
  using Root = Root4DxPc;
  using Generator = trie4d::Generator4DxPc;
  static constexpr std::size_t kDims = 4;
  static constexpr const char* kName = "4DxPc";
  static constexpr ConfigWire kWire = halvex::core::common::kConfig4DxPc;
  static constexpr const char* kGenerate = "halvex::core::internal::schema::trie4d::generate_4DxPc";
  static constexpr const char* kRowLoop =
      "halvex::core::internal::schema::trie4d::execCreateAndInsert_4D_5x8::<lambda_1>::()::<lambda_1>::()::"
      "<lambda_1>::()::<lambda_1>::operator ()";
  static constexpr const char* kInsert = "halvex::core::internal::schema::trie4d::insertintoTrie_4D_5x8";
  static constexpr const char* kNullRoot = "Error: Root is null.";
  static constexpr const char* kArrayCount = "Generator4DxPc requires exactly 4 input arrays";
  // An inner node of 256 slots weighs 3104. Up to three values make n + 1 of them; with four
  // values the fifth level is a leaf of 1056 instead, giving 12416 + 1056 = 13472.
  static uint64_t pathWeight(std::size_t n) { return n < 4 ? 3104 * (n + 1) : 4 * 3104 + 1056; }
  static std::vector<int> cut(std::size_t n) {
    if (n == 1) return {8, 2};
    if (n == 2) return {8, 8, 4};
    if (n == 3) return {8, 8, 8, 6};
    return {8, 8, 8, 8, 8};
  }
  // There is one more level than there are values, because 10n bits in chunks of eight need n + 1
  // chunks for n from 1 to 4. The last chunk of a shorter path is narrower, but its node still has
  // 256 slots.
  static std::vector<std::size_t> levels(std::size_t n) { return std::vector<std::size_t>(n + 1, 256); }
  static std::vector<uint8_t> generate(const Views& v, bool mode) {
    return trie4d::generate_4DxPc(v[0], v[1], v[2], v[3], mode);
  }
  static std::unique_ptr<Root> fill(const Views& v, uint64_t& size, std::unique_ptr<SpecialValueCounts>& counts,
                                    bool mode) {
    // This fill takes the size by pointer where the other two take a reference, so the wrapper
    // hides the difference and the tests can treat the three alike.
    return trie4d::execCreateAndInsert_4D_5x8(v[0], v[1], v[2], v[3], &size, counts, mode);
  }
  // The key is passed on whole, since four values make 40 bits and a cast to 32 bits would drop
  // the first chunk.
  static void insert(Root* root, uint64_t key, uint32_t slot, uint32_t mask, uint64_t* size) {
    trie4d::insertintoTrie_4D_5x8(root, key, slot, mask, size);
  }
  // The flag asks for the children and the end marker as well. With false the writer stops after
  // the root record, as the Records test shows.
  static void serialize(const Root& root, std::vector<uint8_t>& out) { serialize_4DxPc(root, out, true); }
};

template <class Cfg>
struct Columns {
  // One column per dimension, in dimension order. The wrappers index the views by position, so a
  // test has to add Cfg::kDims columns before it calls generate or fill.
  std::vector<typed::Column> cols;

  Views views() const {
    Views v;
    for (const auto& c : cols) v.push_back(c.view());
    return v;
  }
  // The same values widened to double, which is the form the brute-force reference counts from
  // whatever the element types of the columns are.
  std::vector<std::vector<double>> doubles() const {
    std::vector<std::vector<double>> d;
    for (const auto& c : cols) d.push_back(c.doubles());
    return d;
  }
};

// Rows given as tuples: rows[i][d] is the value of dimension d in row i, all float64.
template <class Cfg>
Columns<Cfg> fromRows(const std::vector<std::vector<double>>& rows) {
  Columns<Cfg> c;
  // Turns rows into columns. Each row needs at least kDims values, because r[d] is not
  // range-checked; an empty list of rows gives kDims empty columns.
  for (std::size_t d = 0; d < Cfg::kDims; ++d) {
    std::vector<double> column;
    for (const auto& r : rows) column.push_back(r[d]);
    c.cols.emplace_back(column);
  }
  return c;
}

// The buffer's framing and header, and its payload walked and compared with the brute-force reference.
template <class Cfg>
void expectMatchesReference(const std::vector<uint8_t>& buffer, const std::vector<std::vector<double>>& columns,
                            bool mode) {
  const auto header = parseHeader(buffer);
  EXPECT_EQ(header.config, Cfg::kWire);
  EXPECT_EQ(header.version, 1u);
  // These fields are expected to be zero for any input. Negative zeros are counted together with
  // positive ones, so the separate counter stays at 0 even when the columns contain -0.0.
  EXPECT_EQ(header.trie_count, 0u);
  EXPECT_EQ(header.neg_zero_count, 0u);
  EXPECT_EQ(header.data_types, (std::array<uint8_t, 4>{}));
  // The header takes 49 bytes and the rest, including the end marker, is payload, so this fails if
  // the stored length was not updated or if bytes follow the payload.
  EXPECT_EQ(buffer.size(), 49 + header.payload_length);
  // The reference counts prefixes directly from the input columns with the same chunk widths,
  // while the walk below reads them back from the bytes. An error in the trie or in the writer
  // shows up as a difference between the two.
  const auto ref = bruteforce::countND(columns, bruteforce::kPrecise, mode, Cfg::cut);
  bruteforce::expectSpecials(header, ref.specials);
  const auto walk = compact_test::walkBuffer(buffer, Cfg::kDims, Cfg::levels);
  // The streamed message is evaluated just when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(walk.faults.empty()) << walk.faults.front();
  EXPECT_EQ(walk.paths, ref.paths);
}

// A buffer of `root` as the output step writes it (header with the counts, payload, end marker).
template <class Cfg>
std::vector<uint8_t> bufferOf(const typename Cfg::Root& root, const SpecialValueCounts& c) {
  std::vector<uint8_t> out;
  halvex::core::common::writeHeader(halvex::core::common::makeHeader(Cfg::kWire, 0, 0, c.pos_inf_count,
                                                                     c.neg_inf_count, c.pos_zero_count,
                                                                     c.neg_zero_count, c.nan_count),
                                    out);
  Cfg::serialize(root, out);
  // The payload length is known once the trie has been written, so the header goes out first and
  // gets its length here. Taking 49 off the total leaves the payload without the header.
  halvex::core::common::patchHeader(out, out.size() - 49);
  return out;
}

// An empty fixture: what differs between the runs comes from the type parameter, so each test body
// is written once and instantiated for the three configurations.
template <class Cfg>
class CompactGenerator : public ::testing::Test {};

using Configs = ::testing::Types<Compact2D, Compact3D, Compact4D>;
TYPED_TEST_SUITE(CompactGenerator, Configs, typed::ConfigNames);

// The order matters. Double comes first so that combination 0 is the all-float64 run whose bytes
// the others are compared with, and indexing by dimension gives each dimension a type of its own.
const Quen_dtype kTypes[] = {Quen_dtype::Double, Quen_dtype::Float, Quen_dtype::Int32, Quen_dtype::Int64};

// Every combination of element types: the element type of dimension d is digit d of `combo` in base 4.
std::vector<Quen_dtype> typesOf(std::size_t combo, std::size_t dims) {
  std::vector<Quen_dtype> t;
  // The lowest digit belongs to the first dimension. For two dimensions, combo 6 gives 6 % 4 = 2,
  // Int32, then 6 / 4 = 1, Float.
  for (std::size_t d = 0; d < dims; ++d, combo /= 4) t.push_back(kTypes[combo % 4]);
  return t;
}

std::string typesText(const std::vector<Quen_dtype>& types) {
  std::string s;
  for (auto t : types) s += (s.empty() ? "" : "/") + std::string(typed::typeName(t));
  return s;
}

}  // namespace

// Every element-type combination over sampled columns with special values matches the reference, and on
// values that every element type holds exactly gives the bytes of the all-float64 run.
TYPED_TEST(CompactGenerator, EveryElementTypeCombination) {
  using Cfg = TypeParam;
  // Float and Int32 are the narrow types here, so the magnitudes stay within 2^24 = 16777216. The
  // integer types turn -0.0 into plain 0, which leaves the bytes equal because both zeros share a
  // root slot and a counter.
  const std::vector<double> exact{0, 1, -1, 2, -3, 7, 1000, -123456, 16777216, 65536, -0.0};
  uint32_t seed = 100;
  std::size_t combos = 1;
  // Four types per dimension give 16, 64 and 256 combinations for two, three and four dimensions.
  for (std::size_t d = 0; d < Cfg::kDims; ++d) combos *= 4;
  std::vector<uint8_t> float64_exact;
  for (std::size_t combo = 0; combo < combos; ++combo) {
    const auto types = typesOf(combo, Cfg::kDims);
    SCOPED_TRACE(typesText(types));
    Columns<Cfg> sampled, exact_cols;
    for (std::size_t d = 0; d < Cfg::kDims; ++d) {
      sampled.cols.push_back(typed::sampleColumn(types[d], 120, seed++));
      std::vector<double> values;
      // The step d + 2 has no common factor with the 11 values, so each block of 11 rows visits
      // them all in an order that depends on the dimension, and i / 11 shifts every block so that
      // new pairings appear. Row 12 takes index (24 + 1) % 11 = 3, the value 2, in the first
      // dimension and (36 + 1) % 11 = 4, the value -3, in the second.
      for (std::size_t i = 0; i < 60; ++i) values.push_back(exact[(i * (d + 2) + i / 11) % exact.size()]);
      exact_cols.cols.push_back(typed::Column::as(types[d], values));
    }
    const bool mode = seed % 3 != 0;
    expectMatchesReference<Cfg>(Cfg::generate(sampled.views(), mode), sampled.doubles(), mode);
    const auto bytes = Cfg::generate(exact_cols.views(), true);
    if (combo == 0) {
      float64_exact = bytes;
      expectMatchesReference<Cfg>(bytes, exact_cols.doubles(), true);
    } else {
      // Equal bytes are enough here, because combination 0 has already been checked against the
      // reference on the same values.
      EXPECT_EQ(bytes, float64_exact);
    }
  }
}

// Many rows over a few values: shared paths, counts above one, both modes.
TYPED_TEST(CompactGenerator, SharedPaths) {
  using Cfg = TypeParam;
  const std::vector<double> pool{1.5, 1.5000001, -0.25, 3.0, 1e-300, 0.0, kNaN, -kInf};
  Columns<Cfg> c;
  for (std::size_t d = 0; d < Cfg::kDims; ++d) {
    std::vector<double> column;
    // With eight values, dimension d takes digit d of the row number in base 8. Row 10 is 012 in
    // octal, so it takes pool[2] = -0.25, then pool[1] = 1.5000001, then pool[0] = 1.5. In two
    // dimensions the 64 pairs recur about 47 times each; in four dimensions no tuple recurs within
    // 3000 rows, and the shared counts come from common prefixes.
    for (std::size_t i = 0; i < 3000; ++i) column.push_back(pool[(i >> (3 * d)) % pool.size()]);
    c.cols.emplace_back(column);
  }
  for (bool mode : {true, false}) expectMatchesReference<Cfg>(Cfg::generate(c.views(), mode), c.doubles(), mode);
}

TYPED_TEST(CompactGenerator, RepeatedRowSharesItsPath) {
  using Cfg = TypeParam;
  const auto c = fromRows<Cfg>({std::vector<double>(Cfg::kDims, 1.5), std::vector<double>(Cfg::kDims, 1.5)});
  uint64_t size = 0;
  auto counts = std::make_unique<SpecialValueCounts>();
  const auto root = Cfg::fill(c.views(), size, counts, true);
  // The second row follows the nodes of the first, so the path is weighed once. For 2DxPc that is
  // 776 for the root plus 4136, or 4912.
  EXPECT_EQ(size, Cfg::Root::kWeight + Cfg::pathWeight(Cfg::kDims));
  const auto flat = bruteforce::flatten(*root);
  EXPECT_TRUE(flat.faults.empty());
  // One entry for the root slot and one for each level below it; more would mean that the two
  // equal rows had parted somewhere.
  EXPECT_EQ(flat.paths.size(), 1 + Cfg::cut(Cfg::kDims).size());
  for (const auto& [path, count] : flat.paths) EXPECT_EQ(count, 2u);
}

// The unequal-length refusal comes before anything exists; every difference among the lengths is refused.
TYPED_TEST(CompactGenerator, UnequalLengths) {
  using Cfg = TypeParam;
  for (std::size_t odd = 0; odd < Cfg::kDims; ++odd) {
    // The pairs make the odd column shorter, make it the one column with a row, and make it longer
    // by one, so a check that looks at a single direction or skips empty input would be caught.
    for (const auto& [base, other] : std::vector<std::pair<std::size_t, std::size_t>>{{5, 3}, {0, 1}, {4, 5}}) {
      SCOPED_TRACE("dimension " + std::to_string(odd + 1) + " of length " + std::to_string(other));
      Columns<Cfg> c;
      // NaN is used because any row processed before the refusal would raise nan_count, which is
      // then expected to be 0.
      for (std::size_t d = 0; d < Cfg::kDims; ++d) c.cols.emplace_back(std::vector<double>(d == odd ? other : base, kNaN));
      uint64_t size = 0;
      auto counts = std::make_unique<SpecialValueCounts>();
      try {
        Cfg::fill(c.views(), size, counts, true);
        ADD_FAILURE() << "no exception";
      } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Dimensions must be of equal length");
      }
      // Not even the weight of the root has been added, so the length check runs before the root
      // is created.
      EXPECT_EQ(size, 0u);
      EXPECT_EQ(counts->nan_count, 0u);
      LogCapture capture;
      EXPECT_THROW(Cfg::generate(c.views(), true), std::invalid_argument);
      // The "Generating" and "Filing and inserting" lines are logged before the lengths are
      // compared, and nothing is logged after the throw.
      EXPECT_EQ(capture.lines().size(), 2u);
    }
  }
}

// An element type outside the four fails in the dispatch, after the first two progress lines.
TYPED_TEST(CompactGenerator, UnknownElementType) {
  using Cfg = TypeParam;
  const auto c = fromRows<Cfg>({std::vector<double>(Cfg::kDims, 2.0)});
  for (std::size_t bad = 0; bad < Cfg::kDims; ++bad) {
    for (int type : {4, -1}) {
      // A fresh copy for each case, so that exactly one dimension has the bad type and each level
      // of the dispatch is tested on its own.
      auto views = c.views();
      views[bad].type = static_cast<Quen_dtype>(type);
      LogCapture capture;
      try {
        Cfg::generate(views, true);
        ADD_FAILURE() << "no exception";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unknown data type in QuenArray");
      }
      EXPECT_EQ(capture.lines().size(), 2u);
    }
  }
}

// The six progress lines under the generation function's name, one trace ID throughout.
TYPED_TEST(CompactGenerator, ProgressLines) {
  using Cfg = TypeParam;
  const auto c = fromRows<Cfg>({std::vector<double>(Cfg::kDims, 1.5), std::vector<double>(Cfg::kDims, kNaN),
                                std::vector<double>(Cfg::kDims, -3.0)});
  // Matches a random (version 4) UUID: the third group starts with 4 and the fourth with 8, 9, a
  // or b. The captured group is the bare ID.
  const std::regex uuid("\\[traceID: ([0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12})\\]");
  for (bool mode : {true, false}) {
    LogCapture capture(halvex::core::common::coreLogger(), "%l|%!|%v");
    Cfg::generate(c.views(), mode);
    const auto lines = capture.lines();
    // Fatal on a mismatch, since lines[0] is read next. The ID found there is then built into the
    // six expected lines, so a line with a different ID fails the comparison.
    ASSERT_EQ(lines.size(), 6u);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(lines[0], m, uuid));
    const std::string pre = std::string("info|") + Cfg::kGenerate + "|", id = m[1], n = Cfg::kName,
                      mode_text = mode ? "true" : "false";
    // The rows of 1.5 and -3.0 each create a full path, while the all-NaN row ends at the root and
    // creates no node. For 2DxPc the text is 776 + 2 * 4136 = 9048.
    const std::string size = std::to_string(Cfg::Root::kWeight + 2 * Cfg::pathWeight(Cfg::kDims));
    std::string generating, filing;
    if (Cfg::kDims == 2) {
      generating = "3 values in dim1 and 3 values in dim2";
      filing = "3 values for dim1 and 3 values for dim2";
    } else if (Cfg::kDims == 3) {
      generating = "3 values in dim1, 3 values in dim2 and 3 values in dim3";
      filing = "3 values for dim1, 3 values for dim2 and 3 values for dim3";
    } else {
      generating = "3 values in dim1, 3 values in dim2, 3 values in dim3 and 3 values in dim4";
      filing = "3 values for dim1, 3 values for dim2, 3 values for dim3 and 3 values for dim4";
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         pre + "[generate] [traceID: " + id + "] Generating " + n + " Trie for " + generating +
                             " using default_mode " + mode_text + ".",
                         pre + "[insert] [traceID: " + id + "] Filing and inserting " + filing +
                             " using default_mode " + mode_text + " into " + n + " Trie.",
                         pre + "[insert] [traceID: " + id + "] Completed filing and inserting into " + n +
                             " Trie. Final trie size: " + size + ".",
                         pre + "[serialization] [traceID: " + id + "] Serializing " + n + " trie of size " + size + ".",
                         pre + "[serialization] [traceID: " + id + "] Completed serializing " + n + " Trie.",
                         pre + "[generate] [traceID: " + id + "] Completed generating " + n + " Trie.",
                     }));
  }
}

// The generator class checks the array count before anything is logged, the registry's factory makes it,
// and both give the generation function's bytes.
TYPED_TEST(CompactGenerator, GeneratorClassAndRegistryFactory) {
  using Cfg = TypeParam;
  Columns<Cfg> c;
  // Every dimension gets a different element type and its own seed, so arrays passed on in the
  // wrong order would change the bytes.
  for (std::size_t d = 0; d < Cfg::kDims; ++d) c.cols.push_back(typed::sampleColumn(kTypes[d], 200, 40 + d));
  const Views views = c.views();
  std::vector<const QuenArray*> ptrs;
  // The pointers refer to elements of views, which is const and declared first, so they stay valid
  // for the rest of the test.
  for (const auto& v : views) ptrs.push_back(&v);

  auto generator = halvex::core::api::HalvexGeneratorFactory(Cfg::kWire);
  ASSERT_NE(dynamic_cast<typename Cfg::Generator*>(generator.get()), nullptr);
  // The first generator is still alive while the second is made, so unequal addresses show that
  // the factory returns a new object on each call and not a shared one.
  EXPECT_NE(halvex::core::api::HalvexGeneratorFactory(Cfg::kWire).get(), generator.get());
  for (bool mode : {true, false}) EXPECT_EQ(generator->generate(ptrs, mode), Cfg::generate(views, mode));

  auto fewer = ptrs, more = ptrs;
  fewer.pop_back();
  // One array too many repeats a valid pointer, so the count is the only thing wrong with the
  // input.
  more.push_back(ptrs[0]);
  for (const auto& arrays : {fewer, more, std::vector<const QuenArray*>{}}) {
    LogCapture capture;
    try {
      generator->generate(arrays, true);
      ADD_FAILURE() << "no exception for " << arrays.size() << " arrays";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), Cfg::kArrayCount);
    }
    EXPECT_TRUE(capture.lines().empty());
  }
}

// The reader gets as far as the header and then refuses the compact payload.
TYPED_TEST(CompactGenerator, ReaderRefusesTheBuffer) {
  using Cfg = TypeParam;
  // The temporary columns live until the end of this full expression, so they outlast the generate
  // call even if the views just refer to them.
  const auto buffer = Cfg::generate(fromRows<Cfg>({std::vector<double>(Cfg::kDims, 1.5)}).views(), true);
  halvex::core::io::HalvexReader reader;
  LogCapture capture(halvex::core::common::coreLogger(), "%l|%v");
  try {
    reader.read(buffer);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Unsupported Halvex format");
  }
  // The text is "0x" and two hex digits for a one-byte value, five bytes with the terminator.
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02x", static_cast<unsigned>(Cfg::kWire));
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"error|Unsupported trie configuration: " + std::string(hex)});
}

// The special counters stop at 2^32 - 1 (a row can add one per dimension), and the trie is unaffected.
TYPED_TEST(CompactGenerator, SpecialCountersSaturate) {
  using Cfg = TypeParam;
  const auto c = fromRows<Cfg>({std::vector<double>(Cfg::kDims, kNaN), std::vector<double>(Cfg::kDims, -0.0),
                                std::vector<double>(Cfg::kDims, kInf), std::vector<double>(Cfg::kDims, -kInf),
                                std::vector<double>(Cfg::kDims, 2.0)});
  uint64_t size = 0;
  // The fields are set in the order +inf, -inf, +0, -0, NaN. Three counters start one below the
  // maximum, where adding 2 for a two-dimensional row would wrap round to 0, and the -inf counter
  // starts at the maximum itself.
  auto counts = std::make_unique<SpecialValueCounts>();
  *counts = SpecialValueCounts{kMax32 - 1, kMax32, kMax32 - 1, 0, kMax32 - 1};
  const auto root = Cfg::fill(c.views(), size, counts, true);
  EXPECT_EQ(counts->pos_inf_count, kMax32);
  EXPECT_EQ(counts->neg_inf_count, kMax32);
  EXPECT_EQ(counts->pos_zero_count, kMax32);
  // The row of -0.0 goes to the positive-zero counter, which leaves this one as it was.
  EXPECT_EQ(counts->neg_zero_count, 0u);
  EXPECT_EQ(counts->nan_count, kMax32);
  // The slot counts inside the trie are separate from the special counters, so the saturated start
  // values must not show up in them.
  EXPECT_EQ(bruteforce::flatten(*root).paths,
            bruteforce::countND(c.doubles(), bruteforce::kPrecise, true, Cfg::cut).paths);
}

// The insert's guards: a null root is logged and changes nothing; a slot past the root is refused before the
// trie changes; a mask beyond the dimensions counts the root slot only.
TYPED_TEST(CompactGenerator, InsertGuards) {
  using Cfg = TypeParam;
  auto root = makeZeroNode<typename Cfg::Root>();
  uint64_t size = 0;
  {
    LogCapture capture(halvex::core::common::coreLogger(), "%l|%!|%v");
    Cfg::insert(nullptr, 5, 0, 1, &size);
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"error|" + std::string(Cfg::kInsert) + "|" + Cfg::kNullRoot});
  }
  EXPECT_EQ(size, 0u);
  try {
    // kSlots is the first index past the end, and the mask of 0 leaves the root slot as the one
    // thing that could be touched.
    Cfg::insert(root.get(), 0, static_cast<uint32_t>(Cfg::Root::kSlots), 0, &size);
    ADD_FAILURE() << "no exception";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "invalid bitset position");
  }
  EXPECT_TRUE(bruteforce::flatten(*root).paths.empty());
  // Bit kDims belongs to no dimension: for 2DxPc the mask is 4, while bits 0 and 1 are the real
  // ones. The insert therefore finds no regular value, counts slot 3 and creates no node, which is
  // why the size stays 0.
  Cfg::insert(root.get(), 0, 3, 1u << Cfg::kDims, &size);
  EXPECT_EQ(bruteforce::flatten(*root).paths, (bruteforce::PathCounts{{{3}, 1}}));
  EXPECT_EQ(size, 0u);
}

// A presence bit whose child is missing (a trie not built by the fill) leads to a new child, not into null.
TYPED_TEST(CompactGenerator, SetBitWithoutChildGetsItsChild) {
  using Cfg = TypeParam;
  auto root = makeZeroNode<typename Cfg::Root>();
  const uint32_t mask = (1u << Cfg::kDims) - 1;
  const uint32_t slot = static_cast<uint32_t>(payload_test::slotForMask<Cfg::kDims>(mask));
  // The first argument is widened for four dimensions because the combined key has 40 bits. For
  // 2DxPc the key holds the top four bits of each code and then the low six of each: 153 << 12 |
  // 32 = 626720.
  const uint64_t key = Cfg::kDims == 2   ? combine_chunks_10b(576, 608)
                       : Cfg::kDims == 3 ? combine_chunks_10b(576, 608, 640)
                                         : combine_chunks_10b(uint64_t{576}, 608, 640, 592);
  root->presence.set(slot);
  root->counts[slot] = 1;
  uint64_t size = 0;
  auto& level1 = childAt(*root, slot, size);
  // The first chunk is the highest one, so the shift drops the other bits of the key: 20 - 8 = 12
  // for 2DxPc and 40 - 8 = 32 for 4DxPc, both giving 153, and 30 - 6 = 24 for 3DxPc, giving 38.
  const auto top = static_cast<std::size_t>(key >> (10 * Cfg::kDims - Cfg::cut(Cfg::kDims)[0]));
  // Leaves the bit and a count of 1 with no node below. An insert that took the bit as proof of a
  // child would follow a null pointer here.
  level1.presence.set(top);
  level1.counts[top] = 1;
  Cfg::insert(root.get(), key, slot, mask, &size);
  auto flat = bruteforce::flatten(*root);
  bruteforce::PathCounts expected;
  bruteforce::addKeyPath(expected, {slot}, key, Cfg::cut(Cfg::kDims));
  // The root slot and the first level were counted once by hand and once by the insert, so paths
  // of length 1 and 2 stand at 2 and the deeper ones at 1.
  for (auto& [path, count] : expected) count += path.size() <= 2 ? 1 : 0;
  // Sets the root entry outright, which gives 2 whether or not addKeyPath recorded the root slot
  // itself.
  expected[{slot}] = 2;
  EXPECT_EQ(flat.paths, expected);
}

// The row that takes the trie size above the limit is kept and named by the three error lines; the rows after
// it are not read, the thread's record holds the three rows kept, and the partial trie makes a valid buffer. A
// size exactly at the limit goes on.
TYPED_TEST(CompactGenerator, SizeStop) {
  using Cfg = TypeParam;
  const float fnan = std::numeric_limits<float>::quiet_NaN();
  // Row 0 fills one full path (the size lands exactly on the limit), row 1 is all special (no new node), row 2
  // starts a new full path and crosses, row 3 is never read.
  std::vector<typed::Column> all{typed::Column(std::vector<float>{1.5f, fnan, 0.1f, 7.0f}),
                                 typed::Column(std::vector<double>{1.5, kNaN, 2.5e-300, 1.0}),
                                 typed::Column(std::vector<int64_t>{3, 0, 9007199254740993, 1}),
                                 typed::Column(std::vector<int32_t>{2, 0, -7, 1})};
  // Each value is expected as its own element type prints it. 0.1f appears as 0.1 and not as its
  // longer double expansion, and 9007199254740993 is 2^53 + 1, which a double cannot hold, so a
  // conversion on the way to the log would change the text.
  const std::string values[] = {"@ 0: 0.1", " @ 1: 2.5e-300", " @ 2: 9007199254740993", " @ 3: -7"};
  Columns<Cfg> c;
  std::string last;
  for (std::size_t d = 0; d < Cfg::kDims; ++d) {
    c.cols.push_back(all[d]);
    last += values[d];
  }
  // The fill adds the root and row 0 to the size it is given, which brings it exactly to the
  // limit. For 2DxPc the start is 1073741824 - 776 - 4136 = 1073736912.
  const uint64_t start = kLimit - Cfg::Root::kWeight - Cfg::pathWeight(Cfg::kDims);
  uint64_t size = start;
  auto counts = std::make_unique<SpecialValueCounts>();
  LogCapture capture(halvex::core::common::coreLogger(), "%l|%!|%v");
  // The record belongs to the thread, so one left by an earlier fill has to be removed before this
  // one can be judged.
  halvex::core::schema::clearSizeStop();
  const auto root = Cfg::fill(c.views(), size, counts, true);
  // The crossing row stays in the trie and its weight stays in the size; nothing is rolled back.
  // The stop is not an exception either, since the fill still returns the trie.
  EXPECT_EQ(size, kLimit + Cfg::pathWeight(Cfg::kDims));
  // This is the number of rows kept, one more than the index 2 named in the log.
  EXPECT_EQ(halvex::core::schema::takeSizeStop(), std::optional<int64_t>(3));
  const std::string loop = std::string("error|") + Cfg::kRowLoop + "|";
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                 loop + "Trie size exceeded threshold limit of 1073741824.",
                                 loop + "Insertion process stopped at index 2 of the input dataset.",
                                 loop + "Last filed values -> " + last}));
  auto kept = c.doubles();
  // The reference gets just the rows that were read, so a count from row 3 in the trie or in the
  // special counters would fail the comparison.
  for (auto& column : kept) column.resize(3);
  expectMatchesReference<Cfg>(bufferOf<Cfg>(*root, *counts), kept, true);
}

// ---- Worked examples --------------------------------------------------------------------------------------------

namespace {

struct Example {
  const char* what;
  std::vector<uint8_t> (*generate)(const Views&, bool);
  std::size_t dims;
  compact_test::LevelSlots levels;
  std::vector<double> row;           // empty: no row at all
  // One octal digit per dimension, the first dimension highest: 0 for NaN, 1 for +inf, 2 for a
  // regular value, 4 for either zero and 7 for -inf. NaN, +inf, 0.0, -inf gives 0 * 512 + 1 * 64 +
  // 4 * 8 + 7 = 103.
  std::size_t slot;                  // root slot of the row
  // The key holds the top four bits of each regular code, then the low six of each, and is cut
  // from the top. For 2.0 and 3.0 (576 and 608) that is 1001 1001 000000 100000, so the 8-6-6 cut
  // gives 153, 0 and 32. Special values add nothing to it.
  std::vector<std::size_t> chunks;   // slot on each level below it
  // The root's weight plus the path weight for the number of regular values: 4656 is 776 + 3880
  // for one value in 2DxPc.
  uint64_t trie_size;                // as the "Final trie size" line reports it
  // Header, records and end marker. For one regular value in 2DxPc that is 49 + (8 + 2) + (32 + 2)
  // + (8 + 2) + 4 = 107.
  std::size_t buffer_size;
  SpecialValueCounts specials;
};

template <class Cfg>
std::vector<uint8_t> generateRow(const Views& v, bool mode) {
  return Cfg::generate(v, mode);
}

// A payload of one row: each record holds the row's slot and the Count block 01 01; the end marker.
std::vector<uint8_t> onePathPayload(const Example& e) {
  // The root has 8^dims slots at one presence bit each, so the bitset takes 1, 8 or 64 words of
  // eight bytes.
  const std::size_t root_words = (std::size_t{1} << (3 * e.dims)) / 64;
  std::vector<uint8_t> out;
  if (e.row.empty()) {
    out.assign(root_words * 8, 0);
    // With no count to store, the Count block is the width byte alone, one byte shorter than the
    // block of a single row.
    out.push_back(0x01);
  } else {
    out = payload_test::presenceBytes(root_words, {e.slot});
    payload_test::append(out, {0x01, 0x01});
    std::size_t regular = 0;
    // Both zeros compare equal to 0.0, so -0.0 is left out along with NaN and the infinities.
    for (double v : e.row) regular += std::isfinite(v) && v != 0.0;
    // A row without regular values ends at its root slot, so levels is not asked about n = 0, a
    // case the configurations do not handle separately.
    const auto levels = regular ? e.levels(regular) : std::vector<std::size_t>{};
    EXPECT_EQ(levels.size(), e.chunks.size());
    // Bounded by both lengths, so an example with the wrong number of chunks fails the check above
    // without reading past either vector.
    for (std::size_t k = 0; k < levels.size() && k < e.chunks.size(); ++k) {
      payload_test::append(out, payload_test::presenceBytes(levels[k] / 64, {e.chunks[k]}));
      payload_test::append(out, {0x01, 0x01});
    }
  }
  payload_test::append(out, {0xFF, 0xFF, 0xFF, 0xFF});
  return out;
}

}  // namespace

TEST(CompactExamples, SingleRows) {
  const auto g2 = &generateRow<Compact2D>;
  const auto g3 = &generateRow<Compact3D>;
  const auto g4 = &generateRow<Compact4D>;
  const auto l2 = &Compact2D::levels;
  const auto l3 = &Compact3D::levels;
  const auto l4 = &Compact4D::levels;
  // 2.0, 3.0 and 1.5 code as 576, 608 and 640; 2.5 as 592.
  const Example examples[] = {
      {"2DxPc: no row", g2, 2, l2, {}, 0, {}, 776, 62, {}},
      {"2DxPc: NaN, 2.5 ends at a TrieNode20Level1", g2, 2, l2, {kNaN, 2.5}, 2, {148, 0}, 4656, 107, {0, 0, 0, 0, 1}},
      {"2DxPc: 0.0, -0.0", g2, 2, l2, {0.0, -0.0}, 36, {}, 776, 63, {0, 0, 2, 0, 0}},
      {"2DxPc: +inf, -inf", g2, 2, l2, {kInf, -kInf}, 15, {}, 776, 63, {1, 1, 0, 0, 0}},
      {"2DxPc: two regular values", g2, 2, l2, {2.0, 3.0}, 18, {153, 0, 32}, 4912, 117, {}},
      {"3DxPc: no row", g3, 3, l3, {}, 0, {}, 6208, 118, {}},
      {"3DxPc: NaN, +inf, 0", g3, 3, l3, {kNaN, kInf, 0.0}, 12, {}, 6208, 119, {1, 0, 1, 0, 1}},
      {"3DxPc: -0, NaN, NaN", g3, 3, l3, {-0.0, kNaN, kNaN}, 256, {}, 6208, 119, {0, 0, 1, 0, 2}},
      {"3DxPc: NaN, NaN, 3.0", g3, 3, l3, {kNaN, kNaN, 3.0}, 2, {38, 0}, 7760, 139, {0, 0, 0, 0, 2}},
      {"3DxPc: 2.0, NaN, 3.0", g3, 3, l3, {2.0, kNaN, 3.0}, 130, {38, 16, 8, 0}, 9312, 159, {0, 0, 0, 0, 1}},
      {"3DxPc: 2.0, 3.0, 1.5", g3, 3, l3, {2.0, 3.0, 1.5}, 2 << 6 | 2 << 3 | 2, {38, 26, 0, 32, 0}, 9576, 169, {}},
      {"4DxPc: no row", g4, 4, l4, {}, 0, {}, 49664, 566, {}},
      {"4DxPc: four NaN", g4, 4, l4, {kNaN, kNaN, kNaN, kNaN}, 0, {}, 49664, 567, {0, 0, 0, 0, 4}},
      {"4DxPc: NaN, +inf, 0.0, -inf", g4, 4, l4, {kNaN, kInf, 0.0, -kInf}, 103, {}, 49664, 567, {1, 1, 1, 0, 1}},
      {"4DxPc: 2.0, NaN, NaN, NaN", g4, 4, l4, {2.0, kNaN, kNaN, kNaN}, 1024, {144, 0}, 55872, 635, {0, 0, 0, 0, 3}},
      {"4DxPc: 2.0, NaN, 3.0, +inf", g4, 4, l4, {2.0, kNaN, 3.0, kInf}, 1041, {153, 2, 0}, 58976, 669,
       {1, 0, 0, 0, 1}},
      {"4DxPc: 2.0, 3.0, 1.5, 2.5", g4, 4, l4, {2.0, 3.0, 1.5, 2.5}, 1170, {153, 169, 2, 0, 16}, 63136, 737, {}},
  };
  for (const auto& e : examples) {
    SCOPED_TRACE(e.what);
    std::vector<typed::Column> cols;
    // An example without a row still gets one empty column per dimension, because the fill
    // requires equal lengths and accepts 0.
    for (std::size_t d = 0; d < e.dims; ++d)
      cols.emplace_back(e.row.empty() ? std::vector<double>{} : std::vector<double>{e.row[d]});
    Views views;
    for (const auto& c : cols) views.push_back(c.view());
    LogCapture capture;
    const auto buffer = e.generate(views, true);
    const auto lines = capture.lines();
    // Fatal on a mismatch, because the third line, which reports the final size, is read next.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_NE(lines[2].find("Final trie size: " + std::to_string(e.trie_size) + "."), std::string::npos) << lines[2];
    EXPECT_EQ(buffer.size(), e.buffer_size);
    const auto h = parseHeader(buffer);
    EXPECT_EQ(h.payload_length, e.buffer_size - 49);
    // Compares the payload byte for byte, so an error in the order of the records or in the
    // packing of the counts fails even if the total size is right.
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 49, buffer.end()), onePathPayload(e));
    EXPECT_EQ(h.pos_inf_count, e.specials.pos_inf_count);
    EXPECT_EQ(h.neg_inf_count, e.specials.neg_inf_count);
    EXPECT_EQ(h.pos_zero_count, e.specials.pos_zero_count);
    EXPECT_EQ(h.neg_zero_count, 0u);
    EXPECT_EQ(h.nan_count, e.specials.nan_count);
  }
}

// New nodes per row: a path that shares its first chunks with an earlier one creates only the levels below.
TEST(CompactExamples, SharedPrefixWeights) {
  // The first row has the chunks 38, 26, 0, 32, 0. A different last chunk is just another slot in
  // the same leaf and adds 0. A different fourth chunk needs a new leaf, 264. A different third
  // chunk needs a new fourth-level node and a leaf, 776 + 264 = 1040.
  const struct {
    const char* what;
    std::vector<double> first, second;
    uint64_t added;  // by the second row
  } cases[] = {
      {"same row", {2.0, 3.0, 1.5}, {2.0, 3.0, 1.5}, 0},
      {"differs in the last chunk", {2.0, 3.0, 1.5}, {2.0, 3.0, 1.515625}, 0},
      {"differs in the fourth chunk", {2.0, 3.0, 1.5}, {2.0, 3.5, 1.5}, 264},
      {"differs in the third chunk", {2.0, 3.0, 1.5}, {2.5, 3.0, 1.5}, 1040},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto cols = fromRows<Compact3D>({c.first, c.second});
    uint64_t one = 0, two = 0;
    auto counts = std::make_unique<SpecialValueCounts>();
    Compact3D::fill(fromRows<Compact3D>({c.first}).views(), one, counts, true);
    Compact3D::fill(cols.views(), two, counts, true);
    // Each fill makes its own root and starts from size 0, so the root and the first row cancel
    // out and the weight added by the second row is left.
    EXPECT_EQ(two - one, c.added);
    expectMatchesReference<Compact3D>(Compact3D::generate(cols.views(), true), cols.doubles(), true);
  }
}

// Node records as the writers emit them: Count blocks, a set bit without a child, the root record alone.
TEST(CompactWriters, Records) {
  Leaf64 leaf{};
  payload_test::put(leaf, 0, 5);
  payload_test::put(leaf, 2, 1);
  payload_test::put(leaf, 3, 3);
  std::vector<uint8_t> out;
  serialize_3DxPc_l5(leaf, out);
  // 0x0D has bits 0, 2 and 3 set. The largest count, 5, needs three bits, so the width byte is 3
  // and the counts are packed lowest bits first: 5 + (1 << 3) + (3 << 6) = 205 = 0xCD. The ninth
  // bit spills into a second byte.
  EXPECT_EQ(out, (std::vector<uint8_t>{0x0D, 0, 0, 0, 0, 0, 0, 0, 0x03, 0xCD, 0x00}));

  // This node is filled through its counts alone, and the writer derives the presence bits from
  // the slots that are not zero.
  TrieNode20Level2 counts_only{};
  counts_only.counts[1] = 300;
  counts_only.counts[63] = 7;
  // The writers append to the vector they are given, so it has to be emptied between cases.
  out.clear();
  serialize_2DxPc_l3(counts_only, out);
  // Slots 1 and 63 give 0x02 in the first byte and 0x80 in the last. 300 needs nine bits, so the
  // pair packs to 300 + (7 << 9) = 0x0F2C, and 18 bits take three bytes.
  EXPECT_EQ(out, (std::vector<uint8_t>{0x02, 0, 0, 0, 0, 0, 0, 0x80, 0x09, 0x2C, 0x0F, 0x00}));

  // A present root slot without a child, and a large count in its full width.
  auto root = makeZeroNode<Root2DxPc>();
  // Slot 9 is bit 1 of the second presence byte. The count 2^25 + 1 needs 26 bits, hence the width
  // byte 26 and four bytes of data; the end marker follows directly because there is no child to
  // descend into.
  payload_test::put(*root, 9, (1u << 25) + 1);
  out.clear();
  serialize_2DxPc(*root, out);
  EXPECT_EQ(out, (std::vector<uint8_t>{0x00, 0x02, 0, 0, 0, 0, 0, 0, 26, 0x01, 0x00, 0x00, 0x02, 0xFF, 0xFF, 0xFF,
                                       0xFF}));

  // The 4DxPc root record alone without children; with them, the subtree and the end marker.
  auto root4 = makeZeroNode<Root4DxPc>();
  payload_test::addPath(*root4, {1024, 144, 0});
  // Kept as a value because it is both the whole output without children and the start of the
  // output with them.
  const std::vector<uint8_t> root_record = [] {
    auto r = payload_test::presenceBytes(64, {1024});
    payload_test::append(r, {0x01, 0x01});
    return r;
  }();
  out.clear();
  serialize_4DxPc(*root4, out, false);
  EXPECT_EQ(out, root_record);
  out.clear();
  serialize_4DxPc(*root4, out, true);
  auto full = root_record;
  // The child's record follows its parent's, then the grandchild's, and the end marker comes once
  // after the last of them.
  payload_test::append(full, payload_test::presenceBytes(4, {144}));
  payload_test::append(full, {0x01, 0x01});
  payload_test::append(full, payload_test::presenceBytes(4, {0}));
  payload_test::append(full, {0x01, 0x01, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(out, full);
  out.clear();
  serialize_4DxPc_l1(*root4->child[1024], out, false);
  // A 256-slot node has a presence bitset of 32 bytes, and its single count of 1 takes a width
  // byte and one data byte. With the flag off, neither the child below nor an end marker is added.
  EXPECT_EQ(out.size(), 32u + 2u);
}
