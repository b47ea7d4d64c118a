#pragma once
// Reference counts for generator tests.
//
// A reference is computed row by row through the codec functions alone (class, root slot, regular mask, key,
// cut per level) and held as the count of every slot on every path: {root slot, level-1 slot, ...} -> count.
// A trie read back from a buffer is flattened into the same form, so one map comparison checks every count,
// every presence bit and the depth under every root slot.
//
//   auto ref = bruteforce::countND({x, y, z}, bruteforce::kPrecise, true);
//   auto root = bruteforce::readTrie<Root3DxP>(buffer);
//   auto flat = bruteforce::flatten(*root);
//   EXPECT_TRUE(flat.faults.empty());
//   EXPECT_EQ(flat.paths, ref.paths);
//   bruteforce::expectSpecials(halvex::core::common::parseHeader(buffer), ref.specials);

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "common/BitCodec.h"
#include "common/Header.h"
#include "common/QuenArray.h"
#include "common/ValueCodec.h"
#include "io/HalvexReader.h"
#include "serdes/NodeTypes.h"
#include "TrieFlatten.h"

namespace bruteforce {

// Unbounded special counts of a reference (the header's counters stop at 2^32 - 1).
struct Specials {
  uint64_t pos_inf = 0, neg_inf = 0, pos_zero = 0, neg_zero = 0, nan = 0;
};

struct Reference {
  PathCounts paths;
  Specials specials;
};

// Counts `key` along the path under `prefix`, cut from its most significant end into `widths` (top level first).
inline void addKeyPath(PathCounts& paths, Path prefix, uint64_t key, const std::vector<int>& widths) {
  int below = 0;
  for (int w : widths) below += w;
  for (int w : widths) {
    below -= w;
    prefix.push_back(static_cast<uint32_t>((key >> below) & ((uint64_t{1} << w) - 1)));
    ++paths[prefix];
  }
}

// ---- One dimension ----------------------------------------------------------------------------------------------

using KeyEncoder = uint32_t (*)(uint64_t bits, bool default_mode);

// Zeros, infinities and NaN are counted (zeros by sign) and skipped; every other value is keyed by `encode`
// and cut into `widths` (1DxT {8, 5}, 1DxF {8, 8}, 1DxP {8, 6, 6}).
inline Reference count1D(const std::vector<double>& values, KeyEncoder encode, const std::vector<int>& widths,
                         bool default_mode) {
  Reference ref;
  for (double v : values) {
    const uint64_t bits = doubleToBits(v);
    if (v != v) {
      ++ref.specials.nan;
    } else if (v == std::numeric_limits<double>::infinity()) {
      ++ref.specials.pos_inf;
    } else if (v == -std::numeric_limits<double>::infinity()) {
      ++ref.specials.neg_inf;
    } else if (v == 0.0) {
      ++((bits >> 63) ? ref.specials.neg_zero : ref.specials.pos_zero);
    } else {
      addKeyPath(ref.paths, {}, encode(bits, default_mode), widths);
    }
  }
  return ref;
}

// ---- Two to four dimensions ---------------------------------------------------------------------------------

struct MultiDimCodec {
  uint32_t (*chunk)(uint64_t bits, bool default_mode);
  uint64_t (*combine)(const std::vector<uint32_t>& chunks);  // two or more chunks, dimension order
  int width;                                                  // chunk bits = bits per trie level
};

inline uint64_t combinePrecise(const std::vector<uint32_t>& c) {
  if (c.size() == 2) return combine_chunks_10b(c[0], c[1]);
  if (c.size() == 3) return combine_chunks_10b(c[0], c[1], c[2]);
  return combine_chunks_10b(uint64_t{c[0]}, uint64_t{c[1]}, uint64_t{c[2]}, uint64_t{c[3]});
}
inline uint64_t combineFast(const std::vector<uint32_t>& c) {
  if (c.size() == 2) return combine_chunks_8b(c[0], c[1]);
  if (c.size() == 3) return combine_chunks_8b(c[0], c[1], c[2]);
  return combine_chunks_8b(c[0], c[1], c[2], c[3]);
}
inline uint64_t combineFast2D(const std::vector<uint32_t>& c) { return combine_chunks_8b_temp(c[0], c[1]); }

inline uint32_t chunkPrecise(uint64_t bits, bool mode) { return encode_chunk_10b(bits, mode); }
inline uint32_t chunkFast(uint64_t bits, bool mode) { return encode_chunk_8b(bits, mode); }

inline const MultiDimCodec kPrecise{chunkPrecise, combinePrecise, 10};  // 2DxP, 3DxP, 4DxP
inline const MultiDimCodec kFast{chunkFast, combineFast, 8};            // 3DxF, 4DxF
inline const MultiDimCodec kFast2D{chunkFast, combineFast2D, 8};        // 2DxF

inline uint32_t regularMask(uint32_t slot, std::size_t dims) {
  if (dims == 2) return regularMask2D(slot);
  if (dims == 3) return regularMask3D(slot);
  return regularMask4D(slot);
}

// Level widths (top first) of a key of n regular values; empty: one level of the codec's width per value.
using KeyCut = std::vector<int> (*)(std::size_t n);

// Rows are the indexes every column has. The classes pick the root slot; the slot's regular mask picks the
// dimensions whose chunks form the key, cut into levels by `cut` (default: one level per regular dimension).
// Every zero counts as positive.
inline Reference countND(const std::vector<std::vector<double>>& columns, const MultiDimCodec& codec,
                         bool default_mode, KeyCut cut = nullptr) {
  Reference ref;
  const std::size_t dims = columns.size();
  std::size_t rows = columns[0].size();
  for (const auto& c : columns) rows = std::min(rows, c.size());
  for (std::size_t i = 0; i < rows; ++i) {
    uint32_t slot = 0;
    std::vector<uint32_t> chunks(dims);
    for (std::size_t d = 0; d < dims; ++d) {
      const uint64_t bits = doubleToBits(columns[d][i]);
      const uint32_t cls = encodeTLE(bits).cls();
      slot = slot * 8 + cls;
      chunks[d] = codec.chunk(bits, default_mode);
      if (cls == 0) ++ref.specials.nan;
      if (cls == 1) ++ref.specials.pos_inf;
      if (cls == 4) ++ref.specials.pos_zero;
      if (cls == 7) ++ref.specials.neg_inf;
    }
    ++ref.paths[{slot}];
    const uint32_t mask = regularMask(slot, dims);
    std::vector<uint32_t> regular;
    for (std::size_t d = 0; d < dims; ++d)
      if ((mask >> (dims - 1 - d)) & 1u) regular.push_back(chunks[d]);
    if (regular.empty()) continue;
    const uint64_t key = regular.size() == 1 ? regular[0] : codec.combine(regular);
    addKeyPath(ref.paths, {slot}, key, cut ? cut(regular.size()) : std::vector<int>(regular.size(), codec.width));
  }
  return ref;
}

// ---- Tries read back (flattened by TrieFlatten.h) -----------------------------------------------------------

// The root of a buffer read back with HalvexReader; null when the buffer holds another configuration.
template <class Root>
std::unique_ptr<Root> readTrie(const std::vector<uint8_t>& buffer) {
  halvex::core::io::HalvexReader reader;
  reader.read(buffer);
  auto trie = reader.takeTrie();
  auto* root = std::get_if<std::unique_ptr<Root>>(&trie);
  return root ? std::move(*root) : nullptr;
}

inline uint32_t saturate32(uint64_t v) {
  return v > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                  : static_cast<uint32_t>(v);
}

inline void expectSpecials(const halvex::core::common::HalvexHeader& h, const Specials& s) {
  EXPECT_EQ(h.pos_inf_count, saturate32(s.pos_inf));
  EXPECT_EQ(h.neg_inf_count, saturate32(s.neg_inf));
  EXPECT_EQ(h.pos_zero_count, saturate32(s.pos_zero));
  EXPECT_EQ(h.neg_zero_count, saturate32(s.neg_zero));
  EXPECT_EQ(h.nan_count, saturate32(s.nan));
}

// ---- Typed input columns --------------------------------------------------------------------------------------

template <class T>
constexpr Quen_dtype dtypeOf() {
  if constexpr (std::is_same_v<T, double>) return Quen_dtype::Double;
  if constexpr (std::is_same_v<T, float>) return Quen_dtype::Float;
  if constexpr (std::is_same_v<T, int32_t>) return Quen_dtype::Int32;
  if constexpr (std::is_same_v<T, int64_t>) return Quen_dtype::Int64;
}

template <class T>
QuenArray view(const std::vector<T>& column) {
  return QuenArray{column.data(), static_cast<int32_t>(column.size()), dtypeOf<T>()};
}

// The doubles a generator sees: every element converted as the row loops convert it.
template <class T>
std::vector<double> asDoubles(const std::vector<T>& column) {
  return std::vector<double>(column.begin(), column.end());
}

// n elements drawn (fixed seed) from special values, values near one on both sides of zero, extremes,
// subnormals and random magnitudes; integer columns take zeros, extremes and values beyond 2^53.
template <class T>
std::vector<T> sampleColumn(std::size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<T> out;
  out.reserve(n);
  if constexpr (std::is_floating_point_v<T>) {
    using L = std::numeric_limits<T>;
    const T pool[] = {L::quiet_NaN(), -L::quiet_NaN(), L::infinity(), -L::infinity(), T(0), -T(0), T(1), T(-1),
                      T(0.5), T(0.75), T(-0.25), T(1.5), T(-2.5), T(3), T(1024), T(0.001), L::max(), L::lowest(),
                      L::denorm_min(), -L::denorm_min(), L::min()};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(pool)) + 3);
    std::uniform_real_distribution<double> mantissa(-2.0, 2.0);
    std::uniform_int_distribution<int> exponent(L::min_exponent - 5, L::max_exponent - 1);
    for (std::size_t i = 0; i < n; ++i) {
      const int k = pick(rng);
      out.push_back(k < static_cast<int>(std::size(pool)) ? pool[k]
                                                          : static_cast<T>(std::ldexp(mantissa(rng), exponent(rng))));
    }
  } else {
    using L = std::numeric_limits<T>;
    const T pool[] = {T(0), T(1), T(-1), T(2), T(-3), L::max(), L::min(), T(1000), T(-123456)};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(pool)) + 3);
    std::uniform_int_distribution<T> any(L::min(), L::max());
    for (std::size_t i = 0; i < n; ++i) {
      const int k = pick(rng);
      if (k < static_cast<int>(std::size(pool))) {
        out.push_back(pool[k]);
      } else {
        const T v = any(rng);
        out.push_back(k % 2 ? v : static_cast<T>(v >> (k * 7 % (8 * sizeof(T) - 1))));  // spread the magnitudes
      }
    }
  }
  return out;
}

}  // namespace bruteforce
