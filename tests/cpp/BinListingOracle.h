#pragma once
// Expected bin listing of a trie, built from its flattened paths (bruteforce::flatten) and the bounds rule:
// a bin runs from its key's decoded value away from zero to the neighbouring value of the sorted table of all
// keys of that width. Needs no test framework (the fuzz targets use it too).
//
//   auto expected = oracle::bins1D(bruteforce::flatten(*root).paths, {8, 6, 6});
//   auto expected = oracle::binsND<3>(bruteforce::flatten(*root).paths);
//   EXPECT_EQ(oracle::binMismatch(listed, expected), "");

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "TrieFlatten.h"
#include "bin-boundary/BinRecords.h"
#include "common/KeyDecoder.h"

namespace oracle {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Each bound as the test expects it; NaN compares equal to NaN.
struct Bin {
  std::vector<double> lo, hi;
  uint64_t count;
};

inline bool sameBound(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// Built once per width (the 20-bit one is a million decodes and a sort).
inline const std::vector<double>& sortedTable(int width) {
  static std::mutex mutex;
  static std::map<int, std::vector<double>> tables;
  const std::lock_guard<std::mutex> lock(mutex);
  auto [it, fresh] = tables.try_emplace(width);
  if (fresh) {
    for (int k = 0; k < (1 << width); ++k) it->second.push_back(decodeKey(k, width));
    std::sort(it->second.begin(), it->second.end());
  }
  return it->second;
}

inline std::pair<double, double> bounds(double v, const std::vector<double>& t) {
  std::size_t q = 0;
  q = static_cast<std::size_t>(std::lower_bound(t.begin(), t.end(), v) - t.begin());  // first entry not below v
  if (q == t.size()) return {t.back(), kInf};
  if (v < 0) return {q == 0 ? -kInf : t[q - 1], t[q]};
  return {t[q], q + 1 == t.size() ? kInf : t[q + 1]};
}

// Paths {root slot, level slots...} of full depth; the key is the slots concatenated, root first.
inline std::vector<Bin> bins1D(const bruteforce::PathCounts& paths, const std::vector<int>& widths) {
  int width = 0;
  for (int w : widths) width += w;
  const auto& table = sortedTable(width);
  std::vector<Bin> out;
  for (const auto& [path, count] : paths) {
    if (path.size() != widths.size()) continue;
    uint32_t key = 0;
    for (std::size_t i = 0; i < path.size(); ++i) key = (key << widths[i]) | path[i];
    const auto b = bounds(decodeKey(static_cast<int>(key), width), table);
    out.push_back({{b.first}, {b.second}, count});
  }
  return out;
}

// Paths {root slot, one 10-bit slot per regular dimension}; the level slots form the combined key of the
// regular dimensions' codes.
template <int N>
std::vector<Bin> binsND(const bruteforce::PathCounts& paths) {
  const auto& table = sortedTable(12);
  std::vector<Bin> out;
  for (const auto& [path, count] : paths) {
    const uint32_t slot = path[0];
    std::vector<uint32_t> classes;
    for (int d = N - 1; d >= 0; --d) classes.push_back((slot >> (3 * d)) & 7u);
    std::size_t regular = 0;
    for (uint32_t c : classes) regular += (c == 2 || c == 3 || c == 5 || c == 6);
    if (path.size() != 1 + regular) continue;
    uint64_t key = 0;
    for (std::size_t i = 1; i < path.size(); ++i) key = (key << 10) | path[i];
    // Inverse of the Precise combiner: magnitudes (4 bits each) above precisions (6 bits each).
    std::vector<uint32_t> codes(regular);
    for (std::size_t k = 0; k < regular; ++k) {
      const std::size_t shift = regular - 1 - k;
      const uint32_t m = static_cast<uint32_t>(key >> (6 * regular + 4 * shift)) & 0xF;
      const uint32_t p = static_cast<uint32_t>(key >> (6 * shift)) & 0x3F;
      codes[k] = regular == 1 ? static_cast<uint32_t>(key) : (m << 6) | p;
    }
    Bin bin{{}, {}, count};
    std::size_t k = 0;
    for (uint32_t c : classes) {
      double lo, hi;
      switch (c) {
        case 0: lo = hi = std::numeric_limits<double>::quiet_NaN(); break;
        case 1: lo = hi = kInf; break;
        case 7: lo = hi = -kInf; break;
        case 4: lo = hi = 0.0; break;
        default: {
          const uint32_t prefix = c == 2 ? 0 : c == 3 ? 1 : c == 6 ? 2 : 3;
          std::tie(lo, hi) = bounds(decodeKey(static_cast<int>((prefix << 10) | codes[k++]), 12), table);
        }
      }
      bin.lo.push_back(lo);
      bin.hi.push_back(hi);
    }
    out.push_back(bin);
  }
  return out;
}

// Field access of the listing's records: every lower bound, every upper bound, the count.
template <class Rec>
Bin fromRecord(const Rec& r) {
  using halvex::query::bin_boundary::Bin1D;
  using halvex::query::bin_boundary::Bin2D;
  using halvex::query::bin_boundary::Bin3D;
  if constexpr (std::is_same_v<Rec, Bin1D>) {
    return {{r.x_min}, {r.x_max}, r.count};
  } else if constexpr (std::is_same_v<Rec, Bin2D>) {
    return {{r.x_min, r.y_min}, {r.x_max, r.y_max}, r.count};
  } else if constexpr (std::is_same_v<Rec, Bin3D>) {
    return {{r.x_min, r.y_min, r.z_min}, {r.x_max, r.y_max, r.z_max}, r.count};
  } else {
    return {{r.x_min, r.y_min, r.z_min, r.w_min}, {r.x_max, r.y_max, r.z_max, r.w_max}, r.count};
  }
}

// Empty when the listed records are the expected bins in order; else the first difference.
template <class Rec>
std::string binMismatch(const std::vector<Rec>& listed, const std::vector<Bin>& expected) {
  std::ostringstream r;
  if (listed.size() != expected.size()) {
    r << listed.size() << " bins listed, " << expected.size() << " expected";
    return r.str();
  }
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const Bin got = fromRecord(listed[i]);
    const Bin& want = expected[i];
    bool same = got.count == want.count && got.lo.size() == want.lo.size();
    for (std::size_t d = 0; same && d < want.lo.size(); ++d)
      same = sameBound(got.lo[d], want.lo[d]) && sameBound(got.hi[d], want.hi[d]);
    if (!same) {
      r << "bin " << i << ": got count " << got.count << " bounds";
      for (std::size_t d = 0; d < got.lo.size(); ++d) r << " [" << got.lo[d] << ", " << got.hi[d] << "]";
      r << "; want count " << want.count << " bounds";
      for (std::size_t d = 0; d < want.lo.size(); ++d) r << " [" << want.lo[d] << ", " << want.hi[d] << "]";
      return r.str();
    }
  }
  return {};
}

}  // namespace oracle
