// The per-configuration walks of the bin listing: one template for the one-dimensional tries, one for the
// two- to four-dimensional Precise tries.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "bin-boundary/BinBoundary.h"
#include "common/BitCodec.h"
#include "common/KeyDecoder.h"
#include "serdes/BooleanArray.h"
#include "serdes/Count.h"

namespace halvex::query::bin_boundary {

namespace {

// One node record read at the payload position: presence bits and the counts at their slots (0 elsewhere).
template <std::size_t N>
struct NodeRead {
  std::bitset<N> present;
  std::array<uint32_t, N> counts{};
};

// Reads node records and refuses a payload that ends inside one or holds a malformed count block: a listing
// never stops half way (the caller would export what it has as if it were the whole buffer).
class PayloadWalk {
 public:
  PayloadWalk(const std::vector<uint8_t>& buffer, uint64_t& cursor) : buffer_(buffer), cursor_(cursor) {}

  template <std::size_t N>
  std::bitset<N> readBitmapBits(std::size_t word_count) {
    const std::size_t at = position_;
    const std::vector<uint64_t> words = deserializeCompactBooleanArray(buffer_, position_, word_count);
    if (words.size() != word_count) damaged("presence set", at);
    const BooleanArray bits(words);
    std::bitset<N> out;
    for (std::size_t i = 0; i < N; ++i) out[i] = bits.get(static_cast<int>(i));
    return out;
  }

  template <std::size_t N>
  std::array<uint32_t, N> readScatteredCounts(const std::bitset<N>& present) {
    const std::size_t at = position_;
    const std::size_t n = present.count();
    uint32_t values[N];
    if (!deserializeCounts(buffer_, position_, n, values)) damaged("count block", at);
    std::array<uint32_t, N> out{};
    std::size_t k = 0;
    for (std::size_t i = 0; i < N; ++i)
      if (present[i]) out[i] = values[k++];
    return out;
  }

  template <std::size_t N>
  NodeRead<N> readNode() {
    NodeRead<N> node;
    node.present = readBitmapBits<N>((N + 63) / 64);
    node.counts = readScatteredCounts<N>(node.present);
    return node;
  }

  // Hands the position back to the listing once the walk has ended.
  ~PayloadWalk() { cursor_ = position_; }

 private:
  [[noreturn]] void damaged(const char* what, std::size_t at) const {
    throw std::runtime_error(std::string("Damaged payload: ") + what + " at byte " + std::to_string(at) +
                             " runs past the end of the buffer or is malformed");
  }

  const std::vector<uint8_t>& buffer_;
  uint64_t& cursor_;
  std::size_t position_ = static_cast<std::size_t>(cursor_);
};

constexpr std::size_t log2Of(std::size_t n) { return n <= 1 ? 0 : 1 + log2Of(n / 2); }

// The value table of a key width, built on first use and kept (the 20-bit one takes a million decodes and a
// sort, which would otherwise be paid by every listing).
template <int Width>
const std::vector<double>& valueTable() {
  static const std::vector<double> table = buildValueTable(Width);
  return table;
}

// ---- One dimension: a 256-slot root, then one or two levels; the key is the slot indexes, root first. ----

template <std::size_t Slots, std::size_t... Below>
void walk1D(PayloadWalk& walk, uint32_t prefix, int width, const std::vector<double>& table,
            std::vector<Bin1D>& out) {
  const auto node = walk.readNode<Slots>();
  for (std::size_t s = 0; s < Slots; ++s) {
    if (!node.present[s]) continue;
    const uint32_t key = (prefix << log2Of(Slots)) | static_cast<uint32_t>(s);
    if constexpr (sizeof...(Below) == 0) {
      const auto bounds = lookupBin(decodeKey(static_cast<int>(key), width), table);
      out.push_back(Bin1D{bounds.first, bounds.second, node.counts[s]});
    } else {
      walk1D<Below...>(walk, key, width, table, out);
    }
  }
}

template <std::size_t... Levels>
std::vector<Bin1D> list1D(const std::vector<uint8_t>& buffer, uint64_t& cursor) {
  constexpr int kWidth = static_cast<int>((log2Of(Levels) + ...));
  const std::vector<double>& table = valueTable<kWidth>();
  std::vector<Bin1D> out;
  PayloadWalk walk(buffer, cursor);
  walk1D<Levels...>(walk, 0, kWidth, table, out);
  return out;
}

// ---- Two to four dimensions: a 2^(3N)-slot root of class codes, then one 1024-slot level per regular ----
// ---- dimension of the slot; the path index below the root is the combined key of the regular codes.  ----

template <int N> struct BinOf;
template <> struct BinOf<2> { using type = Bin2D; };
template <> struct BinOf<3> { using type = Bin3D; };
template <> struct BinOf<4> { using type = Bin4D; };

inline Bin2D makeBin(const std::array<double, 2>& lo, const std::array<double, 2>& hi, uint32_t count) {
  return Bin2D{lo[0], lo[1], hi[0], hi[1], count};
}
inline Bin3D makeBin(const std::array<double, 3>& lo, const std::array<double, 3>& hi, uint32_t count) {
  return Bin3D{lo[0], lo[1], lo[2], hi[0], hi[1], hi[2], count};
}
inline Bin4D makeBin(const std::array<double, 4>& lo, const std::array<double, 4>& hi, uint32_t count) {
  return Bin4D{lo[0], lo[1], lo[2], lo[3], hi[0], hi[1], hi[2], hi[3], count};
}

// The r 10-bit codes of a path index, dimension order.
inline std::array<uint32_t, 4> codesOf(uint64_t path, int r) {
  std::array<uint32_t, 4> codes{};
  switch (r) {
    case 1: codes[0] = static_cast<uint32_t>(path); break;
    case 2: { const auto c = split_chunks_20b(path); std::copy(c.begin(), c.end(), codes.begin()); break; }
    case 3: { const auto c = split_chunks_30b(path); std::copy(c.begin(), c.end(), codes.begin()); break; }
    default: { const auto c = split_chunks_40b(path); std::copy(c.begin(), c.end(), codes.begin()); break; }
  }
  return codes;
}

template <int N>
class WalkND {
 public:
  using Bin = typename BinOf<N>::type;

  WalkND(PayloadWalk& walk, const std::vector<double>& table, std::vector<Bin>& out)
      : walk_(walk), table_(table), out_(out) {}

  void run() {
    constexpr std::size_t kRootSlots = std::size_t{1} << (3 * N);
    const auto root = walk_.readNode<kRootSlots>();
    for (std::size_t s = 0; s < kRootSlots; ++s) {
      if (!root.present[s]) continue;
      slot_ = decodeTLE(static_cast<uint32_t>(s), N);
      const int r = N - slot_.special_count;
      if (r == 0) {
        emit(0, 0, root.counts[s]);
      } else {
        level(1, r, 0);
      }
    }
  }

 private:
  void level(int depth, int r, uint64_t path) {
    const auto node = walk_.readNode<1024>();
    for (std::size_t j = 0; j < 1024; ++j) {
      if (!node.present[j]) continue;
      const uint64_t p = (path << 10) | j;
      if (depth == r) {
        emit(p, r, node.counts[j]);
      } else {
        level(depth + 1, r, p);
      }
    }
  }

  void emit(uint64_t path, int r, uint32_t count) {
    const auto codes = codesOf(path, r);
    std::array<double, N> lo{}, hi{};
    int k = 0;
    for (int d = 0; d < N; ++d) {
      const DimensionInfo& dim = slot_.dims[static_cast<std::size_t>(d)];
      std::pair<double, double> b;
      if (dim.is_special) {
        b = specialBounds(dim.value_type);
      } else {
        const int key = static_cast<int>((dim.prefix << 10) | codes[static_cast<std::size_t>(k++)]);
        b = lookupBin(decodeKey(key, 12), table_);
      }
      lo[static_cast<std::size_t>(d)] = b.first;
      hi[static_cast<std::size_t>(d)] = b.second;
    }
    out_.push_back(makeBin(lo, hi, count));
  }

  PayloadWalk& walk_;
  const std::vector<double>& table_;
  std::vector<Bin>& out_;
  DecodedTLE slot_;
};

template <int N>
std::vector<typename BinOf<N>::type> listND(const std::vector<uint8_t>& buffer, uint64_t& cursor) {
  const std::vector<double>& table = valueTable<12>();
  std::vector<typename BinOf<N>::type> out;
  PayloadWalk walk(buffer, cursor);
  WalkND<N>(walk, table, out).run();
  return out;
}

}  // namespace

std::vector<Bin1D> BinBoundary::buildBinBoundaries1DxT() { return list1D<256, 32>(buffer_, cursor_); }
std::vector<Bin1D> BinBoundary::buildBinBoundaries1DxF() { return list1D<256, 256>(buffer_, cursor_); }
std::vector<Bin1D> BinBoundary::buildBinBoundaries1DxP() { return list1D<256, 64, 64>(buffer_, cursor_); }
std::vector<Bin2D> BinBoundary::buildBinBoundaries2DxP() { return listND<2>(buffer_, cursor_); }
std::vector<Bin3D> BinBoundary::buildBinBoundaries3DxP() { return listND<3>(buffer_, cursor_); }
std::vector<Bin4D> BinBoundary::buildBinBoundaries4DxP() { return listND<4>(buffer_, cursor_); }

}  // namespace halvex::query::bin_boundary
