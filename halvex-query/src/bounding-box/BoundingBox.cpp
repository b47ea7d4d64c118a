/*
 * Counts the all-regular rows of a 12-bit Precise trie in two or three dimensions inside a box,
 * working in Histogram positions instead of values. The constructor reads the buffer, takes over
 * the trie and builds the tables that later queries share without changing them. A query passes
 * through countBox, which checks the state and finds the root's type, to runPasses, which turns
 * the box into index ranges, tallies the inner one, widens it and tallies again where needed. The
 * cells come from either of two interchangeable sources: a walk over the stored cells or a lookup
 * per cell.
 */
#include "bounding-box/BoundingBox.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "common/BitCodec.h"
#include "shared/KeyCodes.h"
#include "common/KeyDecoder.h"
#include "shared/QueryFrame.h"
#include "common/ValueCodec.h"
#include "io/VisitTrie.h"
#include "registry/ConfigTable.h"
#include "serdes/NodeAccess.h"
#include "serdes/TriePath.h"

using ::halvex::core::serdes::forEachBin;
using ::halvex::core::serdes::testPresent1024;

namespace halvex::query::bounding_box {

namespace {

using meta::Histogram;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr uint32_t kMinusOne = std::numeric_limits<uint32_t>::max();  // index -1 as held in a record

// Indices are handled as signed 64-bit values: -1 below every position, binCount() past the last one.
int64_t fromStored(uint32_t i) { return i == kMinusOne ? -1 : static_cast<int64_t>(i); }
uint32_t toStored(int64_t v) { return v < 0 ? kMinusOne : static_cast<uint32_t>(v); }
// A position below the first reads as +infinity, since casting it to unsigned would index far
// outside the table.
double edgeOf(const Histogram& h, int64_t v) { return v < 0 ? kInf : h.edgeAt(static_cast<uint64_t>(v)); }

// One dimension of a box in positions.
struct DimIndices {
  // Both ends are inclusive; upper may fall below lower, even to -1, and the range is then empty.
  int64_t lower;
  int64_t upper;
  bool min_match;
  bool max_match;
};

// Takes the position binIndexOf gives for each limit and corrects only the upper one: if hi lands
// on position 9 but that bin's edge lies above hi, upper becomes 8, and from position 0 it becomes
// -1. Infinite limits skip the search and select the first or last position.
DimIndices toDimIndices(const Histogram& h, double lo, double hi) {
  DimIndices d{};
  const auto count = static_cast<int64_t>(h.binCount());
  d.lower = lo == -kInf ? 0 : static_cast<int64_t>(h.binIndexOf(lo));
  d.min_match = edgeOf(h, d.lower) == lo || d.lower == 0;
  if (hi == kInf) {
    d.upper = count - 1;
    d.max_match = true;
  } else {
    const auto p = static_cast<int64_t>(h.binIndexOf(hi));
    const double edge = edgeOf(h, p);
    d.upper = edge > hi ? p - 1 : p;
    // The last position counts as a match because there is none beyond it to widen into.
    d.max_match = edge == hi || p == count - 1;
  }
  return d;
}

// 2-D: a side whose flag is clear moves one position out.
DimIndices widen2D(DimIndices d) {
  if (!d.min_match) d.lower = std::max<int64_t>(d.lower - 1, 0);
  // Needs no clamp for indices from toDimIndices: with 4096 positions a clear flag means p was at
  // most 4094, so the result is at most 4095.
  if (!d.max_match) d.upper = d.upper + 1;
  return d;
}

// 3-D: every side moves one position out unless it is at the first (last) position.
DimIndices widen3D(DimIndices d, int64_t count) {
  // The match flags play no part here, so a side that matched exactly moves out as well. With 4096
  // positions, 0..10 becomes 0..11 and 10..4095 becomes 9..4095.
  if (d.lower != 0) d.lower = d.lower - 1;
  if (d.upper != count - 1) d.upper = d.upper + 1;
  return d;
}

template <int D>
struct Range {
  int64_t lo[D];
  int64_t hi[D];

  bool holds(const int64_t (&pos)[D]) const {
    for (int d = 0; d < D; ++d)
      if (pos[d] < lo[d] || pos[d] > hi[d]) return false;
    return true;
  }
};

// Sum and position box of the non-empty cells of a range.
template <int D>
struct Tally {
  uint64_t count = 0;
  bool any = false;
  // min and max hold nothing meaningful until any is true; the first non-empty cell fills both.
  int64_t min[D];
  int64_t max[D];

  void add(const int64_t (&pos)[D], uint32_t n) {
    // Empty cells must not stretch the box, and PerCellLookup does pass in zero counts.
    if (n == 0) return;
    count += n;
    for (int d = 0; d < D; ++d) {
      if (!any || pos[d] < min[d]) min[d] = pos[d];
      if (!any || pos[d] > max[d]) max[d] = pos[d];
    }
    any = true;
  }
};

// Key prefix of a regular class: 2 -> 0, 3 -> 1, 6 -> 2, 5 -> 3.
constexpr uint32_t kPrefixOfClass[8] = {0, 0, 0, 1, 0, 3, 2, 0};

// The stored cells: root slots whose values are all regular, their present children, the non-zero leaf slots;
// each dimension's key mapped to its table position.
template <int D, class Root>
struct StoredCells {
  const Root& root;
  const std::vector<uint32_t>& position_of_key;

  // Visits the stored cells of the whole trie whatever the range, so the cost does not shrink with
  // the box.
  void operator()(const Range<D>& range, Tally<D>& tally) const {
    constexpr uint32_t kAllRegular = (1u << D) - 1;
    forEachBin(root, [&](uint32_t slot, uint64_t key, uint32_t count) {
      // Has to come before the class lookup: kPrefixOfClass gives 0 for classes that are not
      // regular, which would pass them off as prefix 0.
      if (count == 0 || halvex::codec_detail::regularMask<D>(slot) != kAllRegular) return;
      const auto codes = shared::splitKey(key, D);
      int64_t pos[D];
      for (int d = 0; d < D; ++d) {
        // A slot holds one octal digit per dimension, the first dimension highest: in two
        // dimensions slot 30 is 3 * 8 + 6, so the classes are 3 and 6.
        const uint32_t cls = (slot >> (3 * (D - 1 - d))) & 7u;
        // Class 3 with code 5 gives key (1 << 10) | 5 = 1029, which the table turns into a
        // Histogram position.
        pos[d] = position_of_key[(kPrefixOfClass[cls] << 10) | codes[static_cast<std::size_t>(d)]];
      }
      if (range.holds(pos)) tally.add(pos, count);
    });
  }
};

// Every cell of the range looked up from the root; positions from binCount() on hold no cell.
template <int D, class Root>
struct PerCellLookup {
  const Root& root;
  const Histogram& h;

  uint32_t cls(int64_t p) const { return prefixToTLE(static_cast<uint32_t>((h.keyAt(static_cast<uint64_t>(p)) >> 10) & 3)); }
  uint32_t code(int64_t p) const { return static_cast<uint32_t>(h.keyAt(static_cast<uint64_t>(p)) & 0x3FF); }

  void operator()(const Range<D>& range, Tally<D>& tally) const {
    const auto last = static_cast<int64_t>(h.binCount()) - 1;
    int64_t lo[D], hi[D];
    for (int d = 0; d < D; ++d) {
      // A range can reach outside the table, where keyAt has no key to give; an upper end of -1
      // leaves the loop without a step.
      lo[d] = std::max<int64_t>(range.lo[d], 0);
      hi[d] = std::min<int64_t>(range.hi[d], last);
    }
    int64_t pos[D];
    for (pos[0] = lo[0]; pos[0] <= hi[0]; ++pos[0]) {
      for (pos[1] = lo[1]; pos[1] <= hi[1]; ++pos[1]) {
        if constexpr (D == 2) {
          const uint32_t slot = cls(pos[0]) * 8 + cls(pos[1]);
          tally.add(pos, lookupCount2DxP(&root, combine_chunks_10b(code(pos[0]), code(pos[1])), slot));
        } else {
          for (pos[2] = lo[2]; pos[2] <= hi[2]; ++pos[2]) {
            const uint32_t slot = cls(pos[0]) * 64 + cls(pos[1]) * 8 + cls(pos[2]);
            const uint64_t key = combine_chunks_10b(code(pos[0]), code(pos[1]), code(pos[2]));
            tally.add(pos, lookupCount3DxP(&root, key, slot));
          }
        }
      }
    }
  }
};

// Box and count of one pair, per dimension lower/upper.
template <int D>
struct Pair {
  double lo[D];
  double hi[D];
  uint64_t count;
};

template <int D>
struct Result {
  Pair<D> inner;
  Pair<D> outer;
};

BoxCounts2D toBoxCounts(const Result<2>& r) {
  const auto box = [](const Pair<2>& p) { return BoundingBoxCoordinate2D(p.lo[0], p.hi[0], p.lo[1], p.hi[1]); };
  return {{box(r.inner), r.inner.count}, {box(r.outer), r.outer.count}};
}

BoxCounts3D toBoxCounts(const Result<3>& r) {
  const auto box = [](const Pair<3>& p) {
    return BoundingBoxCoordinate3D(p.lo[0], p.hi[0], p.lo[1], p.hi[1], p.lo[2], p.hi[2]);
  };
  return {{box(r.inner), r.inner.count}, {box(r.outer), r.outer.count}};
}

// Runs the inner pass, shrinks the range to the non-empty cells found and widens that shrunk range
// for the outer pass. Say a query covers x positions 10 to 20 but has rows only in 12 to 18: if
// the x maximum is the only unmatched side, the outer x range is 12 to 19 in two dimensions and 11
// to 19 in three.
template <int D, class Source>
Result<D> runPasses(const Histogram& h, const double (&lo)[D], const double (&hi)[D], const Source& source) {
  DimIndices dims[D];
  bool perfect = true;
  Range<D> inner{};
  for (int d = 0; d < D; ++d) {
    dims[d] = toDimIndices(h, lo[d], hi[d]);
    perfect = perfect && dims[d].min_match && dims[d].max_match;
    inner.lo[d] = dims[d].lower;
    inner.hi[d] = dims[d].upper;
  }

  Result<D> out{};
  Tally<D> tally;
  source(inner, tally);
  out.inner.count = tally.count;
  for (int d = 0; d < D; ++d) {
    out.inner.lo[d] = tally.any ? edgeOf(h, tally.min[d]) : kInf;
    out.inner.hi[d] = tally.any ? edgeOf(h, tally.max[d]) : -kInf;
    // Without rows there are no edges to look up, so dims keeps the query's own positions and the
    // outer range grows from those.
    if (tally.any) {
      dims[d].lower = static_cast<int64_t>(h.binIndexOf(out.inner.lo[d]));
      dims[d].upper = static_cast<int64_t>(h.binIndexOf(out.inner.hi[d]));
    }
  }

  // Three dimensions must leave early on a perfect match, because widen3D ignores the flags and
  // would move matched sides out too.
  if (D == 3 && perfect) {
    out.outer = out.inner;
    return out;
  }
  const auto count = static_cast<int64_t>(h.binCount());
  Range<D> outer{};
  for (int d = 0; d < D; ++d) {
    const DimIndices w = D == 2 ? widen2D(dims[d]) : widen3D(dims[d], count);
    outer.lo[d] = w.lower;
    outer.hi[d] = w.upper;
    out.outer.lo[d] = edgeOf(h, w.lower);
    out.outer.hi[d] = edgeOf(h, w.upper);
  }
  // Only two dimensions get here with a perfect match; widen2D then moved nothing, so the inner
  // count still holds. If no row was found, the outer box shows the queried edges while the inner
  // one runs from +infinity to -infinity.
  if (perfect) {
    out.outer.count = out.inner.count;
  } else {
    Tally<D> wide;
    source(outer, wide);
    out.outer.count = wide.count;
  }
  return out;
}

constexpr const char* kInvalid2D = "Invalid trie node type for 2D bounding box.";
constexpr const char* kInvalid3D = "Invalid trie node type for 3D bounding box.";

// The cell sources of a D-dimensional Precise root.
template <int D>
struct StoredCellsOf {
  const std::vector<uint32_t>& position_of_key;
  template <class Root>
  StoredCells<D, Root> operator()(const Root& root) const { return {root, position_of_key}; }
};

// Keeps a pointer because the callers build it before countBox has checked histogram_; forming a
// reference there would dereference a possibly null table.
template <int D>
struct PerCellLookupOf {
  const Histogram* h;  // checked before the first call
  template <class Root>
  PerCellLookup<D, Root> operator()(const Root& root) const { return {root, *h}; }
};

}  // namespace

// Both passes over the cells that `source(root)` gives for the D-dimensional Precise root, after the checks
// every count shares.
template <int D, class Source>
auto BoundingBox::countBox(const double (&lo)[D], const double (&hi)[D], Source source) const {
  if (!histogram_) throw std::runtime_error(shared::kHistogramNotInitialized);
  if (trie_.valueless_by_exception()) throw std::runtime_error(shared::kTrieNotInitialized);
  // Twelve bits are required because the sources split a key into a 2-bit prefix and a 10-bit
  // code.
  if (dims_ != D || bit_length_ != 12) throw std::runtime_error(shared::kUnsupportedDimensions);
  std::optional<Result<D>> result;
  core::io::visitTrie(trie_, [&](auto row, const auto& root) {
    using Row = decltype(row);
    // For any other trie type the visitor does nothing, so result stays empty and the check below
    // throws.
    if constexpr (Row::kDims == D && std::is_same_v<typename Row::Codec, core::registry::PreciseCodec>)
      result = runPasses<D>(*histogram_, lo, hi, source(root));
  });
  if (!result) throw std::runtime_error(D == 2 ? kInvalid2D : kInvalid3D);
  return toBoxCounts(*result);
}

BoundingBox::BoundingBox(std::vector<uint8_t> buffer) {
  core::io::HalvexReader reader;
  reader.read(buffer);
  dims_ = reader.getDims();
  bit_length_ = reader.getBitLength();
  trie_ = reader.takeTrie();
  histogram_ = std::make_unique<Histogram>(static_cast<uint64_t>(bit_length_));
  std::vector<uint8_t>().swap(buffer);
  if (bit_length_ == 12) {
    // Inverts keyAt: if position 7 holds key 1029, entry 1029 becomes 7. Other widths leave the
    // table empty, and countBox refuses them before a source reads it.
    position_of_key_.assign(histogram_->binCount(), 0);
    for (uint64_t i = 0; i < histogram_->binCount(); ++i)
      position_of_key_[histogram_->keyAt(i) & 0xFFF] = static_cast<uint32_t>(i);
  }
}

BoxCounts2D BoundingBox::getCounts(const BoundingBoxCoordinate2D& box) const { return countBox2D(box); }

BoxCounts3D BoundingBox::getCounts3D(const BoundingBoxCoordinate3D& box) const { return countBox3D(box); }

BoxCounts2D BoundingBox::countBox2D(const BoundingBoxCoordinate2D& box) const {
  const double lo[2] = {box.min_x, box.min_y};
  const double hi[2] = {box.max_x, box.max_y};
  return countBox<2>(lo, hi, StoredCellsOf<2>{position_of_key_});
}

BoxCounts3D BoundingBox::countBox3D(const BoundingBoxCoordinate3D& box) const {
  const double lo[3] = {box.min_x, box.min_y, box.min_z};
  const double hi[3] = {box.max_x, box.max_y, box.max_z};
  return countBox<3>(lo, hi, StoredCellsOf<3>{position_of_key_});
}

// Costs one trie lookup per cell of the range: 100 by 100 positions take 10,000, and a widened
// second pass adds its own.
BoxCounts2D BoundingBox::countBox2DPerCell(const BoundingBoxCoordinate2D& box) const {
  const double lo[2] = {box.min_x, box.min_y};
  const double hi[2] = {box.max_x, box.max_y};
  return countBox<2>(lo, hi, PerCellLookupOf<2>{histogram_.get()});
}

BoxCounts3D BoundingBox::countBox3DPerCell(const BoundingBoxCoordinate3D& box) const {
  const double lo[3] = {box.min_x, box.min_y, box.min_z};
  const double hi[3] = {box.max_x, box.max_y, box.max_z};
  return countBox<3>(lo, hi, PerCellLookupOf<3>{histogram_.get()});
}

// Gives the positions of the box as asked for, before any shrinking to non-empty cells.
void BoundingBox::toBinIndices2D(const BoundingBoxCoordinate2D& box, BoundingBoxBinIndices2D& out) const {
  const DimIndices x = toDimIndices(*histogram_, box.min_x, box.max_x);
  const DimIndices y = toDimIndices(*histogram_, box.min_y, box.max_y);
  // Assigned before the flags are set, because the fresh record starts with them clear and would
  // wipe earlier ones.
  out = BoundingBoxBinIndices2D(toStored(x.lower), toStored(x.upper), toStored(y.lower), toStored(y.upper));
  if (x.min_match) out.x_min_match_flag();
  if (x.max_match) out.x_max_match_flag();
  if (y.min_match) out.y_min_match_flag();
  if (y.max_match) out.y_max_match_flag();
}

void BoundingBox::toBinIndices3D(const BoundingBoxCoordinate3D& box, BoundingBoxBinIndices3D& out) const {
  const DimIndices x = toDimIndices(*histogram_, box.min_x, box.max_x);
  const DimIndices y = toDimIndices(*histogram_, box.min_y, box.max_y);
  const DimIndices z = toDimIndices(*histogram_, box.min_z, box.max_z);
  out = BoundingBoxBinIndices3D(toStored(x.lower), toStored(x.upper), toStored(y.lower), toStored(y.upper),
                                toStored(z.lower), toStored(z.upper));
  if (x.min_match) out.x_min_match_flag();
  if (x.max_match) out.x_max_match_flag();
  if (y.min_match) out.y_min_match_flag();
  if (y.max_match) out.y_max_match_flag();
  if (z.min_match) out.z_min_match_flag();
  if (z.max_match) out.z_max_match_flag();
}

void BoundingBox::widenBinIndices2D(const BoundingBoxBinIndices2D& in, BoundingBoxBinIndices2D& out) const {
  const DimIndices x = widen2D({fromStored(in.min_x), fromStored(in.max_x), in.is_x_min_match(), in.is_x_max_match()});
  const DimIndices y = widen2D({fromStored(in.min_y), fromStored(in.max_y), in.is_y_min_match(), in.is_y_max_match()});
  out = BoundingBoxBinIndices2D(toStored(x.lower), toStored(x.upper), toStored(y.lower), toStored(y.upper));
  // Copied unchanged, so the flags still tell how the query met the edges, not where the widened
  // sides lie.
  out.flags = in.flags;
}

void BoundingBox::widenBinIndices3D(const BoundingBoxBinIndices3D& in, BoundingBoxBinIndices3D& out) const {
  const auto count = static_cast<int64_t>(histogram_->binCount());
  const auto widen = [count](uint32_t lo, uint32_t hi) {
    return widen3D({fromStored(lo), fromStored(hi), false, false}, count);
  };
  const DimIndices x = widen(in.min_x, in.max_x);
  const DimIndices y = widen(in.min_y, in.max_y);
  const DimIndices z = widen(in.min_z, in.max_z);
  out = BoundingBoxBinIndices3D(toStored(x.lower), toStored(x.upper), toStored(y.lower), toStored(y.upper),
                                toStored(z.lower), toStored(z.upper));
  out.flags = in.flags;
}

// The key holds the first dimension's code in bits 10 to 19 and the second's in bits 0 to 9: codes
// 5 and 7 make 5 * 1024 + 7 = 5127.
uint32_t lookupCount2DxP(const Root2DxP* root, uint64_t key, uint32_t slot) {
  if (!root) throw std::runtime_error("Node is null.");
  if (slot >= Root2DxP::kSlots) throw std::out_of_range("root slot out of range");
  if (!root->present(slot)) return 0;
  const auto* node = root->child[slot].get();
  if (!node) return root->counts[slot];
  const auto c1 = static_cast<std::size_t>((key >> 10) & 0x3FF);
  if (!node->present(c1)) return 0;
  const auto* leaf = node->child[c1].get();
  if (!leaf) return node->counts[c1];
  // Returned without a presence test, so a leaf slot that is not present has to hold 0.
  return leaf->counts[key & 0x3FF];
}

// The key packs three 10-bit codes, the first dimension highest: codes 1, 2 and 3 make 1048576 +
// 2048 + 3 = 1050627.
uint32_t lookupCount3DxP(const Root3DxP* root, uint64_t key, uint32_t slot) {
  if (!root) throw std::runtime_error("Node is null.");
  if (slot >= Root3DxP::kSlots) throw std::out_of_range("root slot out of range");
  if (!root->present(slot)) return 0;
  const auto* child = root->child[slot].get();
  if (!child) return root->counts[slot];
  const auto c1 = static_cast<std::size_t>((key >> 20) & 0x3FF);
  if (!child->present(c1)) return 0;
  const auto* grandchild = child->child[c1].get();
  if (!grandchild) return child->counts[c1];
  const auto c2 = static_cast<std::size_t>((key >> 10) & 0x3FF);
  if (!testPresent1024(*grandchild, c2)) return 0;
  const auto* leaf = grandchild->child[c2].get();
  if (!leaf) return grandchild->counts[c2];
  return leaf->counts[key & 0x3FF];
}

}  // namespace halvex::query::bounding_box
