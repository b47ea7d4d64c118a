#pragma once
// The counted fill of the three-dimensional generators: rows become sorted, counted bins (root slot and key)
// instead of trie nodes, and the payload is written from the bins.
//
// The trie size grows as the per-row insert would create nodes: a slot's first row adds its level-1 node, the
// first row of each (slot, leading code) its level-2 node, the first row of each (slot, two leading codes) its
// leaf; first occurrences are found in bit sets per slot and leading code. So a size stop ends after the same
// row, and the bins hold what the partial trie would hold. The payload is the trie's depth-first record
// sequence, each record (presence words, count block) made from the bins of its subtree: the same bytes.
//
// Keys are gathered in a buffer that grows with the trie size (never above it), then radix-sorted,
// run-length counted and merged into the bins, so memory stays below that of the nodes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "common/Compiler.h"
#include "common/Endian.h"
#include "common/QuenArray.h"
#include "common/SpecialValueCounts.h"
#include "schema/GenerationRun.h"
#include "schema/SlotSpecials.h"
#include "schema/detail/LeafCountFill.h"
#include "serdes/Count.h"
#include "serdes/EOF.h"
#include "serdes/NodeTypes.h"
#include "serdes/TriePath.h"

namespace halvex::core::schema::trie3d {

using ::halvex::core::serdes::pathDepth;

// Counted bins of one fill: rows per root slot and the ascending, distinct (slot << 3W | key) with their counts.
template <class Codec>
struct Bins3D {
  static constexpr int kKeyBits = 3 * Codec::kBits;
  uint32_t rows_per_slot[512] = {};
  std::vector<uint64_t> keys;
  std::vector<uint32_t> counts;
};

namespace binfill_detail {

// Sorts keys[0, n) below 2^bits ascending, through `tmp` (room for n): LSD radix, 11-bit digits, skipping digits
// that every key shares.
void radixSort(uint64_t* keys, uint64_t* tmp, std::size_t n, int bits);

// Merges the sorted keys[0, n) as counted runs into `keys`/`counts` (ascending, distinct); `mk`/`mc` are scratch.
void mergeRuns(const uint64_t* sorted, std::size_t n, std::vector<uint64_t>& keys, std::vector<uint32_t>& counts,
               std::vector<uint64_t>& mk, std::vector<uint32_t>& mc);

// One node record from its present slots (ascending) and their counts: `words` presence words, count block.
void writeRecord(std::vector<uint8_t>& out, std::size_t words, const uint32_t* slots, const uint32_t* counts,
                 std::size_t n);

}  // namespace binfill_detail

// Codec: as for LeafCountFill (Root, kBits, chunk, combine).
template <class Codec>
class BinFill3D {
 public:
  using Root = typename Codec::Root;
  using L1 = typename Root::child_type;
  using L2 = typename L1::child_type;
  using L3 = typename L2::child_type;
  using CodecType = Codec;
  static constexpr int W = Codec::kBits;
  static constexpr int kDims = 3;
  static constexpr uint32_t kCodes = 1u << W;
  static constexpr uint64_t kCode = kCodes - 1;
  static constexpr std::size_t kCodeWords = kCodes / 64;
  static_assert(L1::kSlots == kCodes && L2::kSlots == kCodes && L3::kSlots == kCodes);

  BinFill3D(Bins3D<Codec>& bins, uint64_t& trie_size) : bins_(bins), trie_size_(trie_size) {}

  // Counts one classified row (slot, its regular mask, key).
  HALVEX_FORCEINLINE void add(uint32_t slot, uint32_t mask, uint64_t key) {
    const int depth = kSetBits<3>.of[mask & 7];
    if (bins_.rows_per_slot[slot]++ == 0 && depth > 0) openSlot(slot, depth);
    if (depth == 0) return;
    if (depth >= 2) {
      uint32_t& prefix = prefixes_[slot_base_[slot] + ((key >> (depth == 2 ? W : 2 * W)) & kCode)];
      if (prefix == 0) prefix = openPrefix(depth);
      if (depth == 3) {
        const uint64_t b = (key >> W) & kCode;
        uint64_t& word = leaf_bits_[(prefix - 1) * kCodeWords + (b >> 6)];
        const uint64_t bit = uint64_t{1} << (b & 63);
        if ((word & bit) == 0) {
          word |= bit;
          trie_size_ += L3::kWeight;
        }
      }
    }
    pending_[pending_n_++] = uint64_t{slot} << (3 * W) | key;
    if (pending_n_ == pending_.size()) flush();
  }

  // Bins of the rows still pending, special-value counts.
  void finish(SpecialValueCounts& counts) {
    flush();
    addSpecialsOfSlots<3>(bins_.rows_per_slot, counts);
  }

 private:
  HALVEX_NOINLINE void openSlot(uint32_t slot, int depth) {
    trie_size_ += L1::kWeight;
    if (depth >= 2) {
      slot_base_[slot] = static_cast<uint32_t>(prefixes_.size());
      prefixes_.resize(prefixes_.size() + kCodes, 0);
    }
  }

  // Weighs the new level-2 node; for a leaf below it, room for its leaves' bits. Returns its index + 1.
  HALVEX_NOINLINE uint32_t openPrefix(int depth) {
    trie_size_ += L2::kWeight;
    if (depth == 2) return 1;
    leaf_bits_.resize(leaf_bits_.size() + kCodeWords, 0);
    return static_cast<uint32_t>(leaf_bits_.size() / kCodeWords);
  }

  // Sorts and merges the pending keys; the next buffer may hold as many keys as 1/16 of the trie size in bytes.
  HALVEX_NOINLINE void flush() {
    if (pending_n_ > 0) {
      sort_tmp_.resize(pending_n_);
      binfill_detail::radixSort(pending_.data(), sort_tmp_.data(), pending_n_, 9 + 3 * W);
      binfill_detail::mergeRuns(pending_.data(), pending_n_, bins_.keys, bins_.counts, merge_keys_, merge_counts_);
    }
    pending_n_ = 0;
    const std::size_t want = static_cast<std::size_t>(std::clamp<uint64_t>(trie_size_ / 16, kMinPending, kMaxPending));
    if (want > pending_.size()) pending_.resize(want);
  }

  static constexpr uint64_t kMinPending = 1u << 14;
  static constexpr uint64_t kMaxPending = 1u << 21;

  Bins3D<Codec>& bins_;
  uint64_t& trie_size_;
  uint32_t slot_base_[512] = {};
  std::vector<uint32_t> prefixes_;   // per slot of depth 2 or 3: kCodes entries, 0 or level-2 index + 1
  std::vector<uint64_t> leaf_bits_;  // per level-2 node above leaves: kCodes bits, one per leaf
  std::vector<uint64_t> pending_ = std::vector<uint64_t>(kMinPending);
  std::size_t pending_n_ = 0;
  std::vector<uint64_t> sort_tmp_, merge_keys_;
  std::vector<uint32_t> merge_counts_;
};

// The counted fill: checks the lengths, weighs the root into `trie_size` and counts the rows up to the size
// stop (logged under the `row_loop` site), with the special values into `counts`.
template <class Codec>
std::unique_ptr<Bins3D<Codec>> fillBins3D(const QuenArray& dim1, const QuenArray& dim2, const QuenArray& dim3,
                                          uint64_t& trie_size, SpecialValueCounts& counts, bool default_mode,
                                          const common::SourceLoc& row_loop) {
  if (dim1.length != dim2.length || dim1.length != dim3.length)
    throw std::invalid_argument("Dimensions must be of equal length");
  auto bins = std::make_unique<Bins3D<Codec>>();
  trie_size += Codec::Root::kWeight;
  BinFill3D<Codec> fill(*bins, trie_size);
  dispatchTypes(
      [&](auto p1, auto p2, auto p3) {
        countRows<true>(row_loop, fill, trie_size, dim1.length, default_mode, p1, p2, p3);
      },
      dim1, dim2, dim3);
  fill.finish(counts);
  return bins;
}

namespace binfill_detail {

// Present slots, their counts and the first bin under each, per level below the root.
template <int W>
struct RecordScratch {
  uint32_t slots[3][1u << W];
  uint32_t sums[3][1u << W];
  std::size_t starts[3][(1u << W) + 1];
};

// Records of the node over bins [lo, hi) with `levels` levels from it to the ends of their paths, depth first.
template <int W>
void writeSubtree(const uint64_t* keys, const uint32_t* counts, std::size_t lo, std::size_t hi, int levels,
                  RecordScratch<W>& scratch, std::vector<uint8_t>& out) {
  constexpr uint64_t kCode = (uint64_t{1} << W) - 1;
  const int shift = (levels - 1) * W;
  uint32_t* slots = scratch.slots[levels - 1];
  uint32_t* sums = scratch.sums[levels - 1];
  std::size_t* starts = scratch.starts[levels - 1];
  std::size_t n = 0;
  for (std::size_t i = lo; i < hi;) {
    const uint64_t code = (keys[i] >> shift) & kCode;
    uint64_t sum = 0;
    starts[n] = i;
    for (; i < hi && ((keys[i] >> shift) & kCode) == code; ++i) sum += counts[i];
    slots[n] = static_cast<uint32_t>(code);
    sums[n++] = static_cast<uint32_t>(sum);
  }
  starts[n] = hi;
  writeRecord(out, (std::size_t{1} << W) / 64, slots, sums, n);
  if (levels > 1)
    for (std::size_t g = 0; g < n; ++g)
      writeSubtree<W>(keys, counts, starts[g], starts[g + 1], levels - 1, scratch, out);
}

}  // namespace binfill_detail

// The payload of the bins: the root record, the records below each root slot in slot order, the end marker.
template <class Codec>
void writeBins3D(const Bins3D<Codec>& bins, std::vector<uint8_t>& out) {
  uint32_t slots[512];
  uint32_t rows[512];
  std::size_t n = 0;
  for (uint32_t s = 0; s < 512; ++s)
    if (bins.rows_per_slot[s] != 0) {
      slots[n] = s;
      rows[n++] = bins.rows_per_slot[s];
    }
  binfill_detail::writeRecord(out, Codec::Root::kWords, slots, rows, n);
  const uint64_t* keys = bins.keys.data();
  auto scratch = std::make_unique<binfill_detail::RecordScratch<Codec::kBits>>();
  std::size_t i = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const uint64_t slot = slots[k];
    const std::size_t lo = i;
    while (i < bins.keys.size() && (keys[i] >> Bins3D<Codec>::kKeyBits) == slot) ++i;
    if (i > lo) binfill_detail::writeSubtree<Codec::kBits>(keys, bins.counts.data(), lo, i, pathDepth<3>(slot), *scratch, out);
  }
  appendEndOfFileMarker(out);
}

}  // namespace halvex::core::schema::trie3d
