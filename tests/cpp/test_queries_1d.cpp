// One-dimensional queries (MinMax, TopK, Percentile, CDF) against a brute-force reference over the same rows.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BruteForce.h"
#include "LogCapture.h"
#include "cdf/CDF.h"
#include "common/Header.h"
#include "shared/KeyCount.h"
#include "common/KeyDecoder.h"
#include "shared/QueryLogger.h"
#include "common/ValueCodec.h"
#include "histogram/Histogram.h"
#include "minmax/MinMax.h"
#include "percentile/Percentile.h"
#include "serdes/TriePath.h"
#include "schema/trie1d/1DxF.h"
#include "schema/trie1d/1DxP.h"
#include "schema/trie1d/1DxT.h"
#include "schema/trie2d/2DxP.h"
#include "schema/trie3d/3DxP.h"
#include "serdes/EOF.h"
#include "serdes/trie1d/1DxT.h"
#include "topk/TopK.h"

using ::halvex::core::serdes::addKeyPath;
using ::halvex::core::serdes::makeZeroNode;

namespace {

using halvex::query::cdf::CDF;
using halvex::query::minmax::MinMax;
using halvex::query::minmax::MinMaxResult;
using halvex::query::percentile::Percentile;
using halvex::query::topk::TopK;
using halvex::query::topk::TopKResult;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// Lies above every 20-bit key and table position, and keeps its value when narrowed to 32 bits for
// a TopK result.
constexpr uint64_t kSpecialKey = 0xFFFFFFFFu;

// ---- Reference ---------------------------------------------------------------------------------------------------

struct Record {
  // Bins are half-open, from lower up to but not including upper. The infinite and zero classes
  // have both bounds equal to their value.
  double lower;
  double upper;
  uint64_t count;
  // The key comes from the encoder, while the position is the rank of its decoded edge among all
  // keys; the two need not agree.
  uint64_t key;
  uint64_t position;  // table position; kSpecialKey for the infinite and zero classes
};

// Every bin of a one-dimensional buffer in value order: -inf, positions with a negative lower edge, -0.0, +0.0,
// the other positions, +inf. Counts come from encoding every row, bounds from sorting all keys by decoded edge.
struct Reference {
  // Has 2^width records, 8192 for 13-bit keys, so the index of a record equals its position.
  std::vector<Record> table;  // table positions in order, empty ones included
  Record neg_inf{-kInf, -kInf, 0, kSpecialKey, kSpecialKey};
  Record neg_zero{-0.0, -0.0, 0, kSpecialKey, kSpecialKey};
  Record pos_zero{0.0, 0.0, 0, kSpecialKey, kSpecialKey};
  Record pos_inf{kInf, kInf, 0, kSpecialKey, kSpecialKey};

  std::vector<Record> order;  // non-empty records in value order
  uint64_t total = 0;

  // Builds order and total from the table and the four special counts, so it must run once, after
  // all of them are final; a second call would append every record again.
  void finish() {
    auto take = [this](const Record& r) {
      if (r.count == 0) return;
      order.push_back(r);
      total += r.count;
    };
    take(neg_inf);
    for (const auto& r : table)
      if (r.lower < 0) take(r);
    take(neg_zero);
    take(pos_zero);
    for (const auto& r : table)
      if (!(r.lower < 0)) take(r);
    take(pos_inf);
  }
};

// Builds the expected bins without touching a buffer: it counts rows per key, decodes every
// possible key, sorts the edges and joins the two. The width must be the one that encode produces,
// or keys would be decoded to the wrong edges.
Reference reference(const std::vector<double>& rows, int width, uint32_t (*encode)(uint64_t, bool)) {
  Reference ref;
  std::map<uint64_t, uint64_t> counts;
  for (double v : rows) {
    // NaN rows enter no bin and no total, so a column of nothing but NaN behaves like an empty
    // one.
    if (std::isnan(v)) continue;
    // Infinities and zeros are taken out before the encoder sees them. Both zeros equal 0.0, so
    // only the sign bit tells their classes apart.
    if (v == kInf) ++ref.pos_inf.count;
    else if (v == -kInf) ++ref.neg_inf.count;
    else if (v == 0.0) ++(std::signbit(v) ? ref.neg_zero.count : ref.pos_zero.count);
    else ++counts[encode(doubleToBits(v), true)];
  }
  std::vector<std::pair<double, uint64_t>> keys;
  keys.reserve(uint64_t{1} << width);
  ref.table.reserve(uint64_t{1} << width);
  for (uint64_t k = 0; k < (uint64_t{1} << width); ++k) keys.emplace_back(decodeKey(static_cast<int>(k), width), k);
  // Equal edges fall back to the key, which fixes the order although std::sort is not stable; -0.0
  // and 0.0 count as equal here.
  std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
    return a.first < b.first || (!(b.first < a.first) && a.second < b.second);
  });
  for (uint64_t i = 0; i < keys.size(); ++i) {
    // Each bin ends where the next one begins; the last has no successor and extends to infinity.
    const double upper = i + 1 < keys.size() ? keys[i + 1].first : kInf;
    const auto it = counts.find(keys[i].second);
    ref.table.push_back({keys[i].first, upper, it == counts.end() ? 0 : it->second, keys[i].second, i});
  }
  ref.finish();
  return ref;
}

// Returns every bin that shares the largest or smallest non-zero count. With counts 3, 1, 0 and 3,
// largest gives both bins of 3 and smallest the bin of 1; the empty bin never competes. Nothing
// counted gives an empty list.
std::vector<MinMaxResult> refCountBins(const Reference& ref, bool largest) {
  // The results keep this order, the special classes first and then the table, and the comparison
  // goes index by index, so the order is part of what is expected.
  std::vector<Record> offers{ref.neg_inf, ref.neg_zero, ref.pos_zero, ref.pos_inf};
  offers.insert(offers.end(), ref.table.begin(), ref.table.end());
  uint64_t best = largest ? 0 : ~uint64_t{0};
  for (const auto& r : offers)
    if (r.count != 0) best = largest ? std::max(best, r.count) : std::min(best, r.count);
  std::vector<MinMaxResult> out;
  for (const auto& r : offers)
    if (r.count != 0 && r.count == best) out.push_back({r.lower, r.upper, static_cast<uint32_t>(r.count)});
  return out;
}

// The lowest or highest non-empty bin by value, which may be an infinite or zero class; an empty
// reference yields no bin.
std::vector<MinMaxResult> refValueBin(const Reference& ref, bool highest) {
  if (ref.order.empty()) return {};
  const Record& r = highest ? ref.order.back() : ref.order.front();
  return {{r.lower, r.upper, static_cast<uint32_t>(r.count)}};
}

// Takes whole bins from the highest value down until k percent of the rows are covered. With 10
// rows and k = 33.3 the target is 3; top bins of 2 and 4 rows are both returned, since the first
// alone falls short.
std::vector<TopKResult> refTopK(const Reference& ref, double k) {
  const uint64_t total = ref.total;
  std::vector<TopKResult> out;
  if (total == 0) return out;
  // The cast rounds down, and the minimum of 1 ensures that a tiny k still returns the highest
  // bin.
  const uint64_t target = std::max<uint64_t>(1, static_cast<uint64_t>(k / 100.0 * static_cast<double>(total)));
  uint64_t running = 0;
  for (auto it = ref.order.rbegin(); it != ref.order.rend() && running < target; ++it) {
    out.push_back({it->lower, it->upper, static_cast<uint32_t>(it->count), static_cast<uint32_t>(it->key)});
    running += it->count;
  }
  return out;
}

// Finds the first bin whose running count reaches the target, then interpolates inside it. With
// bins of 4 and 6 rows, p = 70 gives a target of 7; 4 rows come before the second bin, so the
// answer lies (7 - 4) / 6, or half, of the way through it.
double refPercentile(const Reference& ref, double p) {
  const uint64_t total = ref.total;
  if (total == 0) return -kInf;
  const double target = p / 100.0 * static_cast<double>(total);
  uint64_t running = 0;
  for (const auto& r : ref.order) {
    const uint64_t before = running;
    running += r.count;
    if (static_cast<double>(running) < target) continue;
    // A special class is a single value, so there is no width to interpolate over.
    if (r.position == kSpecialKey) return r.lower;
    // The last table position ends at infinity, where interpolation would give an infinite or NaN
    // result; its lower edge stands in.
    if (r.position + 1 == ref.table.size()) return r.lower;
    return r.lower + (target - static_cast<double>(before)) / static_cast<double>(r.count) * (r.upper - r.lower);
  }
  return -kInf;
}

// Share of the rows below value: bins that end at or before it count in full, and the bin around
// it counts in part only when interpolating. For a bin from 1 to 2 with 4 rows, value 1.25 adds 1
// row interpolated and none otherwise.
double refCDF(const Reference& ref, double value, bool interpolate) {
  const uint64_t total = ref.total;
  if (total == 0) return 0.0;
  if (value == kInf) return 1.0;
  // Rows at minus infinity count for every value, even minus infinity itself, and they are all
  // that a NaN without interpolation collects.
  double acc = static_cast<double>(ref.neg_inf.count);
  // -0.0 >= 0 holds, so a query at -0.0 includes the negative zeros; the next line adds the
  // positive ones only from +0.0 upwards.
  if (value >= 0) acc += ref.neg_zero.count;
  if (value > 0 || (value == 0 && !std::signbit(value))) acc += ref.pos_zero.count;
  if (std::isnan(value) && interpolate) return value;  // NaN inside the first bin's interpolation
  for (const auto& r : ref.order) {
    // The special classes were added above; counting them here would count them twice.
    if (r.position == kSpecialKey) continue;
    if (r.lower > value) break;
    // Written as a negation so that NaN, for which every comparison is false, also stops at the
    // first bin.
    if (!(value >= r.upper)) {
      if (interpolate) acc += r.count * ((value - r.lower) / (r.upper - r.lower));
      break;
    }
    acc += r.count;
  }
  return acc / static_cast<double>(total);
}

// ---- Comparison --------------------------------------------------------------------------------------------------

// Equal doubles, zeros by sign, NaN equal to NaN.
void expectSame(double got, double want, const std::string& what) {
  // NaN never equals itself, so it needs its own check; the sign comparison below is needed
  // because 0.0 == -0.0.
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got)) << what << ": " << got;
    return;
  }
  EXPECT_EQ(got, want) << what;
  EXPECT_EQ(std::signbit(got), std::signbit(want)) << what << ": sign of " << got;
}

// The size assertion leaves this helper before the loop could index past the shorter list, though
// the calling test carries on.
void expectSame(const std::vector<MinMaxResult>& got, const std::vector<MinMaxResult>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    const std::string at = what + " [" + std::to_string(i) + "]";
    expectSame(got[i].lower_bound, want[i].lower_bound, at + " lower");
    expectSame(got[i].upper_bound, want[i].upper_bound, at + " upper");
    EXPECT_EQ(got[i].bin_count, want[i].bin_count) << at;
  }
}

void expectSame(const std::vector<TopKResult>& got, const std::vector<TopKResult>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    const std::string at = what + " [" + std::to_string(i) + "]";
    expectSame(got[i].lower_bound, want[i].lower_bound, at + " lower");
    expectSame(got[i].upper_bound, want[i].upper_bound, at + " upper");
    EXPECT_EQ(got[i].count, want[i].count) << at;
    // The expected key of an infinite or zero class is 0xFFFFFFFF, so the marker for these classes
    // is checked along with ordinary keys.
    EXPECT_EQ(got[i].internal_representation, want[i].internal_representation) << at;
  }
}

// Log-normal latencies with their negatives, zeros of both signs, infinities, NaN and the smallest subnormals.
std::vector<double> latencies(size_t n, uint32_t seed) {
  // The standard fixes the numbers of mt19937 but not those of the distributions, so rows can
  // differ between libraries. Nothing depends on exact rows, as the reference is computed from the
  // same ones.
  std::mt19937 rng(seed);
  std::lognormal_distribution<double> latency(1.0, 1.5);
  std::uniform_int_distribution<int> pick(0, 99);
  const double specials[] = {0.0, -0.0, kInf, -kInf, kNaN, std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::denorm_min()};
  std::vector<double> rows;
  for (size_t i = 0; i < n; ++i) {
    const int k = pick(rng);
    // Draws 0 to 6 pick one special each, about 1 percent of the rows apiece; 7 to 24 give roughly
    // 18 percent negatives and the rest are positive.
    if (k < 7) rows.push_back(specials[k]);
    else if (k < 25) rows.push_back(-latency(rng));
    else rows.push_back(latency(rng));
  }
  // A few equal counts, so that max and min report more than one bin.
  for (int i = 0; i < 3; ++i) rows.push_back(1e6 + i * 1e5);
  return rows;
}

// Ties a generator to the key width and encoder that the reference needs to rebuild its bins; the
// three must belong together.
struct Config {
  const char* name;
  int width;
  std::vector<uint8_t> (*generate)(const QuenArray&, bool);
  uint32_t (*encode)(uint64_t, bool);
};

const Config kConfigs[] = {
    {"1DxT", 13, generate_1DxT, encode_key_13b},
    {"1DxF", 16, generate_1DxF, encode_key_16b},
    {"1DxP", 20, generate_1DxP, encode_key_20b},
};

const double kPercents[] = {1e-3, 0.5, 1, 5, 12.5, 25, 50, 75, 81.9, 90, 95, 99, 99.9, 99.999};
// Includes 100, which getTopK accepts as its upper limit, while the percentiles above stay
// strictly between 0 and 100.
const double kTopK[] = {1e-3, 0.05, 1, 10, 33.3, 50, 99, 99.99, 100};

// Data sets: mixed rows, rows whose values are all of one sign, all special or empty.
struct DataSet {
  const char* name;
  std::vector<double> rows;
};

// Built on first use and then shared, because the suite registration at file scope already asks
// for the size and the names, and each test case reads the rows again.
const std::vector<DataSet>& dataSets() {
  static const std::vector<DataSet> sets = [] {
    const auto mixed = latencies(20000, 7);
    std::vector<double> positive, negative;
    for (double v : mixed) {
      // The comparison drops zeros and NaN, and isfinite drops the infinities, which leaves
      // ordinary values of one sign.
      if (v > 0 && std::isfinite(v)) positive.push_back(v);
      if (v < 0 && std::isfinite(v)) negative.push_back(v);
    }
    return std::vector<DataSet>{
        {"mixed", mixed},
        {"positive", positive},
        {"negative", negative},
        {"zeros", {0.0, -0.0, 0.0, -0.0}},
        {"specials", {kInf, -kInf, kInf, 0.0, kNaN}},
        {"nan", {kNaN, kNaN}},
        {"single", {1.5}},
    };
  }();
  return sets;
}

// Query points: the specials, zeros, both sides of the sign change, data values and the ends of the percentile
// bins, each once.
std::vector<double> cdfPoints(const DataSet& data, const Reference& ref) {
  // Fixed points come first; points derived from the reference and the rows follow, so that
  // queries also land on and next to places where data lies.
  std::vector<double> points = {-kInf, kInf, 0.0, -0.0, 1e-300, -1e-300, 1.0, -1.0, 1e300, -1e300};
  for (double p : kPercents) {
    const double v = refPercentile(ref, p);
    points.push_back(v);
    // The neighbouring double just below the percentile: when the percentile is a bin edge, this
    // point falls into the bin before it.
    points.push_back(std::nextafter(v, -kInf));
  }
  // The stride keeps the number of queries small: the 20003 mixed rows contribute 7 points.
  for (size_t i = 0; i < data.rows.size(); i += 2999) points.push_back(data.rows[i]);
  // NaN must go before sorting, since it breaks the strict ordering that std::sort requires; one
  // is put back at the end.
  points.erase(std::remove_if(points.begin(), points.end(), [](double v) { return std::isnan(v); }), points.end());
  // Places -0.0 before 0.0, and the duplicate removal below also looks at the sign, so both zeros
  // survive as separate points.
  std::sort(points.begin(), points.end(), [](double a, double b) {
    return a < b || (a == b && std::signbit(a) && !std::signbit(b));
  });
  points.erase(std::unique(points.begin(), points.end(),
                           [](double a, double b) { return a == b && std::signbit(a) == std::signbit(b); }),
               points.end());
  points.push_back(kNaN);
  return points;
}

// The parameters are indices into the data sets and the configurations, so 7 by 3 gives 21 cases.
class OneDimBruteForce : public testing::TestWithParam<std::tuple<size_t, size_t>> {};

// Generates a buffer and a reference from the same rows, then puts every query to both.
// Comparisons are exact rather than within a tolerance, so the reference has to do its arithmetic
// in the same way as the queries.
TEST_P(OneDimBruteForce, AgreesWithReference) {
  const DataSet& data = dataSets()[std::get<0>(GetParam())];
  const Config& cfg = kConfigs[std::get<1>(GetParam())];
  SCOPED_TRACE(std::string(cfg.name) + " " + data.name);
  const auto buffer = cfg.generate(bruteforce::view(data.rows), true);
  const Reference ref = reference(data.rows, cfg.width, cfg.encode);

  const MinMax minmax(buffer);
  expectSame(minmax.getMax(), refCountBins(ref, true), "max");
  expectSame(minmax.getMin(), refCountBins(ref, false), "min");
  expectSame(minmax.getMaxValue(), refValueBin(ref, true), "max_value");
  expectSame(minmax.getMinValue(), refValueBin(ref, false), "min_value");

  const TopK topk(buffer);
  for (double k : kTopK) expectSame(topk.getTopK(k), refTopK(ref, k), "top_k " + std::to_string(k));

  const Percentile percentile(buffer);
  for (double p : kPercents) {
    expectSame(percentile.getPercentile(p), refPercentile(ref, p), "percentile " + std::to_string(p));
  }

  const CDF cdf(buffer);
  for (double v : cdfPoints(data, ref)) {
    for (bool interpolate : {false, true}) {
      expectSame(cdf.getCDF(v, interpolate), refCDF(ref, v, interpolate),
                 "cdf " + std::to_string(v) + (interpolate ? " interpolated" : ""));
    }
  }
}

// Data sets x configurations.
INSTANTIATE_TEST_SUITE_P(DataSets, OneDimBruteForce,
                         testing::Combine(testing::Range<size_t>(0, dataSets().size()), testing::Range<size_t>(0, 3)),
                         [](const auto& info) {
                           // Gives names such as mixed_1DxT. GoogleTest demands unique names of
                           // letters, digits and underscores, so a new data set must keep to that.
                           return std::string(dataSets()[std::get<0>(info.param)].name) + "_" +
                                  kConfigs[std::get<1>(info.param)].name;
                         });

// ---- Edge cases the reference does not single out --------------------------------------------------------------

TEST(OneDimQueries, SingleValueBounds) {
  // 1.5 is itself the lower edge of its 13-bit bin, so the bounds can be compared exactly.
  const std::vector<double> rows{1.5};
  const auto buffer = generate_1DxT(bruteforce::view(rows), true);
  const MinMax minmax(buffer);
  const auto bin = minmax.getMax();
  ASSERT_EQ(bin.size(), 1u);
  EXPECT_EQ(bin[0].lower_bound, 1.5);
  EXPECT_EQ(bin[0].bin_count, 1u);
  const double upper = bin[0].upper_bound;
  EXPECT_GT(upper, 1.5);
  const CDF cdf(buffer);
  // At the lower edge nothing of the bin is covered, interpolated or not; at the upper edge its
  // only row counts in full.
  EXPECT_EQ(cdf.getCDF(1.5, false), 0.0);
  EXPECT_EQ(cdf.getCDF(1.5, true), 0.0);
  EXPECT_EQ(cdf.getCDF(upper, false), 1.0);
  EXPECT_EQ(Percentile(buffer).getPercentile(50), 1.5 + 0.5 * (upper - 1.5));
}

// A negative value's bin is bounded by its own edge and the next edge towards zero.
TEST(OneDimQueries, NegativeBinBounds) {
  const std::vector<double> rows{-2.5};
  const auto buffer = generate_1DxF(bruteforce::view(rows), true);
  const auto bin = MinMax(buffer).getMinValue();
  ASSERT_EQ(bin.size(), 1u);
  // The expected edge is taken from the encoder and decoder, so the test does not assume that -2.5
  // is an edge itself.
  const double edge = decodeKey(static_cast<int>(encode_key_16b(doubleToBits(-2.5), true)), 16);
  EXPECT_EQ(bin[0].lower_bound, edge);
  EXPECT_GT(bin[0].upper_bound, edge);
  EXPECT_LE(bin[0].upper_bound, 0.0);
}

// ---- Counts past 2^32 ---------------------------------------------------------------------------------------------

// A 1DxT buffer from a hand-built trie: (key, count) leaves plus the header's infinite and zero counts.
std::vector<uint8_t> handBuilt13(const std::vector<std::pair<uint32_t, uint32_t>>& leaves, uint32_t pos_inf,
                                 uint32_t neg_inf, uint32_t pos_zero, uint32_t neg_zero) {
  // Each 13-bit key splits into 8 bits for the root slot and 5 for the slot below it.
  auto root = makeZeroNode<TrieNode13>();
  for (const auto& [key, count] : leaves) {
    uint64_t size = 0;
    addKeyPath<8, 5>(*root, key, count, size);
  }
  std::vector<uint8_t> out;
  using halvex::core::common::ConfigWire;
  // The header goes first, with a payload size of 0 because the size is unknown until the trie is
  // serialized; patchHeader then gets the number of bytes after the 49 of the header.
  halvex::core::common::writeHeader(
      halvex::core::common::makeHeader(ConfigWire::Config_1D_Tiny, 0, 0, pos_inf, neg_inf, pos_zero, neg_zero, 0),
      out);
  serialize_1DxT(*root, out, true);
  halvex::core::common::patchHeader(out, out.size() - 49);
  return out;
}

TEST(OneDimQueries, TotalsPastTwoToThe32) {
  const uint32_t one = encode_key_13b(doubleToBits(1.0), true);
  const uint32_t thousand = encode_key_13b(doubleToBits(1000.0), true);
  // Fits into 32 bits, whose limit is 4294967295, while the sum of two does not: counts stay valid
  // and only the total overflows.
  const uint32_t big = 3000000000u;
  // Two leaves under different root slots: a total of 6e9 (1.7e9 after wrapping at 2^32).
  const auto buffer = handBuilt13({{one, big}, {thousand, big}}, 0, 0, 0, 0);
  // The expectations below use 1.0 as the lower edge of its bin, so the test stops here if that
  // does not hold.
  ASSERT_EQ(decodeKey(static_cast<int>(one), 13), 1.0);
  const halvex::query::meta::Histogram table(13);
  const double oneUpper = table.upperEdge(table.binIndexOf(1.0));
  // Half of the values lie in the bin of 1.0: the median is that bin's upper edge and its CDF one half.
  EXPECT_EQ(Percentile(buffer).getPercentile(50), oneUpper);
  // A quarter of 6e9 is 1.5e9, half of the 3e9 rows in the first bin, so the answer lies halfway
  // through it.
  EXPECT_EQ(Percentile(buffer).getPercentile(25), 1.0 + 0.5 * (oneUpper - 1.0));
  EXPECT_EQ(CDF(buffer).getCDF(oneUpper, false), 0.5);
  EXPECT_EQ(CDF(buffer).getCDF(1e300, false), 1.0);
  // Half the total is 3e9, which the bin of 1000 covers alone; 51 percent needs 3.06e9 and so
  // takes in the bin of 1.0 as well.
  const auto top = TopK(buffer).getTopK(50);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0].count, big);
  EXPECT_EQ(TopK(buffer).getTopK(51).size(), 2u);

  // Header counts alone past 2^32: three classes of 2e9 each.
  const auto specials = handBuilt13({}, 2000000000u, 2000000000u, 2000000000u, 0);
  // In value order the classes end at 2e9, 4e9 and 6e9. The median's target of 3e9 falls among the
  // zeros, 20 percent (1.2e9) at minus infinity and 70 percent (4.2e9) at plus infinity.
  EXPECT_EQ(Percentile(specials).getPercentile(50), 0.0);
  EXPECT_EQ(Percentile(specials).getPercentile(20), -kInf);
  EXPECT_EQ(Percentile(specials).getPercentile(70), kInf);
  EXPECT_NEAR(CDF(specials).getCDF(0.0, false), 2.0 / 3.0, 1e-15);
}

// ---- Key lookup ------------------------------------------------------------------------------------------------

// A present slot whose child is missing counts 0 instead of being followed.
TEST(OneDimQueries, PresentSlotWithoutChildCountsZero) {
  using halvex::query::shared::keyCount;
  // Setting the presence bit and count by hand, with no child attached, makes a state that a key
  // added through addKeyPath does not leave. The looked-up key goes through slot 3 to slot 4 below
  // it.
  auto r13 = makeZeroNode<TrieNode13>();
  r13->presence.set(3);
  r13->counts[3] = 7;
  EXPECT_EQ(keyCount(*r13, (3u << 5) | 4), 0u);

  auto r16 = makeZeroNode<TrieNode16>();
  r16->presence.set(200);
  r16->counts[200] = 7;
  EXPECT_EQ(keyCount(*r16, (200u << 8) | 9), 0u);

  auto r20 = makeZeroNode<TrieNode20>();
  uint64_t size = 0;
  // The 20 bits split into 8, 6 and 6: root slot 5, slot 2 below it, and leaf slot 1. This
  // complete path shows that the lookup does find a count, so the zeros that follow come from the
  // missing nodes.
  addKeyPath<8, 6, 6>(*r20, (5u << 12) | (2u << 6) | 1, 4, size);
  EXPECT_EQ(keyCount(*r20, (5u << 12) | (2u << 6) | 1), 4u);
  r20->presence.set(9);
  r20->counts[9] = 1;
  EXPECT_EQ(keyCount(*r20, (9u << 12) | 33), 0u);  // root slot present, no level-1 node
  // Node 5 exists thanks to the path added above, so the gap now sits one level deeper, at slot
  // 40.
  r20->child[5]->presence.set(40);
  r20->child[5]->counts[40] = 1;
  EXPECT_EQ(keyCount(*r20, (5u << 12) | (40u << 6) | 1), 0u);  // level-1 slot present, no leaf
  EXPECT_EQ(keyCount(*r20, (5u << 12) | (3u << 6) | 1), 0u);   // level-1 slot absent
}

// ---- Refusals ----------------------------------------------------------------------------------------------------

std::vector<uint8_t> buffer2DxP() {
  const std::vector<double> x{1.0, 2.0}, y{3.0, 4.0};
  return generate_2DxP(bruteforce::view(x), bruteforce::view(y), true);
}

std::vector<uint8_t> buffer3DxP() {
  const std::vector<double> x{1.0, 2.0};
  return generate_3DxP(bruteforce::view(x), bruteforce::view(x), bruteforce::view(x), true);
}

// A 1DxT buffer cut inside its payload: read with a null root.
std::vector<uint8_t> truncated1DxT() {
  const std::vector<double> rows{1.0, 2.0, 3.0};
  auto buffer = generate_1DxT(bruteforce::view(rows), true);
  buffer.resize(buffer.size() - 6);
  return buffer;
}

// Every refused TopK call writes one error line on "halvex-query" from getTopK, then throws.
TEST(OneDimQueries, TopKLogsEachRefusal) {
  LogCapture capture(halvex::query::shared::queryLogger(), "%l|%s|%!|%v");
  const auto prefix = std::string("error|TopK.cpp|halvex::query::topk::TopK::getTopK|");
  const std::vector<double> rows{1.0};
  const TopK ok(generate_1DxT(bruteforce::view(rows), true));
  // Constructing a query on a cut or multi-dimensional buffer does not throw; the refusal comes
  // with the call to getTopK.
  const TopK cut(truncated1DxT());
  const TopK two(buffer2DxP());
  const TopK three(buffer3DxP());
  // range selects the expected exception: out_of_range with one fixed text, or runtime_error with
  // the text in what. The line is listed apart because the log also names the dimensions. Rows
  // with two faults pin the order of the checks: a missing trie is reported before a bad k, and a
  // bad k before unsupported dimensions.
  const struct {
    const TopK* query;
    double k;
    bool range;
    std::string what;
    std::string line;
  } cases[] = {
      {&cut, 50, false, "Trie node not initialized.", "Trie node not initialized."},
      {&cut, 0, false, "Trie node not initialized.", "Trie node not initialized."},
      {&ok, 0, true, "", "Invalid k value: 0. Must be 0 < k <= 100."},
      {&ok, 150, true, "", "Invalid k value: 150. Must be 0 < k <= 100."},
      {&ok, -2.5, true, "", "Invalid k value: -2.5. Must be 0 < k <= 100."},
      {&ok, 100.5, true, "", "Invalid k value: 100.5. Must be 0 < k <= 100."},
      {&ok, kNaN, true, "", "Invalid k value: nan. Must be 0 < k <= 100."},
      {&two, 50, false, "Unsupported dimensions or bit length.", "Unsupported dimensions or bit length: 2x12"},
      {&three, 100, false, "Unsupported dimensions or bit length.", "Unsupported dimensions or bit length: 3x12"},
      {&three, 0, true, "", "Invalid k value: 0. Must be 0 < k <= 100."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Drops the lines of earlier cases and of the constructors, so the comparison below sees
    // exactly what this call wrote.
    capture.clear();
    if (c.range) {
      try {
        c.query->getTopK(c.k);
        ADD_FAILURE() << "accepted";
      } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "k must be a percentage greater than 0 and less than or equal to 100.");
      }
    } else {
      try {
        c.query->getTopK(c.k);
        ADD_FAILURE() << "accepted";
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), c.what);
      }
    }
    EXPECT_EQ(capture.lines(), std::vector<std::string>{prefix + c.line});
  }
  // The counterpart to the refusals: k = 100 is still in range, returns the only bin and logs
  // nothing.
  capture.clear();
  EXPECT_EQ(ok.getTopK(100).size(), 1u);
  EXPECT_TRUE(capture.lines().empty());
}

// The other queries refuse without logging.
TEST(OneDimQueries, OtherQueriesRefuseSilently) {
  LogCapture query(halvex::query::shared::queryLogger());
  const auto two = buffer2DxP();
  const auto cut = truncated1DxT();
  // Turns the outcome of a call into text, so that a call which wrongly succeeds shows up as
  // "accepted" in the failed comparison.
  auto message = [](auto&& call) {
    try {
      call();
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    return std::string("accepted");
  };
  const std::string kTrie = "Trie node not initialized.";
  const std::string kDims = "Unsupported dimensions or bit length.";
  EXPECT_EQ(message([&] { MinMax(two).getMax(); }), kDims);
  EXPECT_EQ(message([&] { MinMax(two).getMinValue(); }), kDims);
  EXPECT_EQ(message([&] { Percentile(two).getPercentile(50); }), kDims);
  EXPECT_EQ(message([&] { CDF(two).getCDF(1.0, true); }), kDims);
  EXPECT_EQ(message([&] { MinMax(cut).getMin(); }), kTrie);
  EXPECT_EQ(message([&] { MinMax(cut).getMaxValue(); }), kTrie);
  // Here and in the next line the argument is unusual too, yet the missing trie is what gets
  // reported.
  EXPECT_EQ(message([&] { Percentile(cut).getPercentile(0); }), kTrie);
  EXPECT_EQ(message([&] { CDF(cut).getCDF(kNaN, false); }), kTrie);
  // The queries are constructed inside the calls above, so this covers their constructors as well
  // as the refusals.
  EXPECT_TRUE(query.lines().empty());
}

}  // namespace
