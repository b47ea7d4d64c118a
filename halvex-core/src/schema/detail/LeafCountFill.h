#pragma once
// The fast fill of the two- and three-dimensional tries: a row only follows child pointers (creating missing
// nodes, weighed into the trie size as the per-row insert would) and counts at the last node of its path. Root
// counts are tallied per slot; presence bits, inner counts and special-value counts are derived once at the end.
// The nodes, their creation order by row and so the trie size after every row are those of the per-row insert,
// so a size stop ends after the same row with the same partial trie.
//
// Rows are classified a block at a time before their paths are walked, so the walks of a block (mostly cache
// misses into large nodes) overlap instead of waiting behind the classification of each row. A codec whose
// code follows from a value's top bits (kTopBits) classifies through the table of those bits.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "common/QuenArray.h"
#include "common/SpecialValueCounts.h"
#include "schema/GenerationRun.h"
#include "schema/SizeStop.h"
#include "schema/SlotSpecials.h"
#include "schema/detail/ClassTable.h"
#include "schema/detail/RowStep.h"
#include "serdes/NodeTypes.h"
#include "serdes/TriePath.h"

namespace halvex::core::schema {

using ::halvex::core::serdes::pathDepth;
using ::halvex::core::serdes::createChild;

namespace leafcount_detail {

// Sets the presence bits and inner counts of `node`, whose paths end `levels` levels down (1: at the node
// itself); returns the sum of its counts.
template <class NodeT>
uint64_t finish(NodeT& node, int levels) {
  uint64_t total = 0;
  for (std::size_t i = 0; i < NodeT::kSlots; ++i) {
    if constexpr (NodeT::kHasChildren) {
      if (levels > 1) {
        if (auto* child = node.child[i].get()) {
          node.counts[i] = static_cast<uint32_t>(finish(*child, levels - 1));
          node.presence.set(i);
        }
        total += node.counts[i];
        continue;
      }
    }
    if constexpr (NodeT::kHasPresence)
      if (node.counts[i] != 0) node.presence.set(i);
    total += node.counts[i];
  }
  return total;
}

template <class NodeT>
HALVEX_FORCEINLINE typename NodeT::child_type& child(NodeT& node, std::size_t i, uint64_t& trie_size) {
  auto* c = node.child[i].get();
  return c ? *c : createChild(node, i, trie_size);
}

}  // namespace leafcount_detail

// Codec: as for classifyRow (chunk, combine) plus `using Root` and `kBits`, the code width of one level.
template <class Codec, int Dims>
class LeafCountFill {
 public:
  using Root = typename Codec::Root;
  using CodecType = Codec;
  static constexpr int kDims = Dims;
  static constexpr int W = Codec::kBits;
  static constexpr uint32_t kSlots = 1u << (3 * Dims);
  static constexpr uint64_t kCode = (uint64_t{1} << W) - 1;

  LeafCountFill(Root& root, uint64_t& trie_size) : root_(root), trie_size_(trie_size) {}

  // Counts one classified row (slot, its regular mask, key).
  HALVEX_FORCEINLINE void add(uint32_t slot, uint32_t mask, uint64_t key) {
    using leafcount_detail::child;
    // Levels below the slot: the set bits of its mask.
    ++rows_per_slot_[slot];
    const int depth = kSetBits<3>.of[mask & 7];
    if (depth == 0) return;
    auto& level1 = child(root_, slot, trie_size_);
    if (depth == 1) {
      ++level1.counts[key & kCode];
      return;
    }
    if constexpr (Dims == 2) {
      ++child(level1, (key >> W) & kCode, trie_size_).counts[key & kCode];
    } else {
      if (depth == 2) {
        ++child(level1, (key >> W) & kCode, trie_size_).counts[key & kCode];
        return;
      }
      auto& level2 = child(level1, (key >> (2 * W)) & kCode, trie_size_);
      ++child(level2, (key >> W) & kCode, trie_size_).counts[key & kCode];
    }
  }

  // Root counts and presence, inner counts, special-value counts.
  void finish(SpecialValueCounts& counts) {
    for (uint32_t slot = 0; slot < kSlots; ++slot) {
      if (rows_per_slot_[slot] == 0) continue;
      root_.presence.set(slot);
      root_.counts[slot] += rows_per_slot_[slot];
      if (auto* level1 = root_.child[slot].get()) leafcount_detail::finish(*level1, pathDepth<Dims>(slot));
    }
    addSpecialsOfSlots<Dims>(rows_per_slot_, counts);
  }

 private:
  Root& root_;
  uint64_t& trie_size_;
  uint32_t rows_per_slot_[kSlots] = {};
};

inline constexpr int32_t kClassifyBlock = 256;

namespace leafcount_detail {

template <class Codec, class = void>
struct HasValueTable : std::false_type {};
template <class Codec>
struct HasValueTable<Codec, std::void_t<decltype(Codec::kTopBits)>> : std::bool_constant<(Codec::kTopBits > 12)> {};

// classifyRow through the table of each value's class and code by its top bits (ValueTable3D, `entry`
// of the run's mode); values the table flags take the exact path.
template <class Codec, int N>
HALVEX_FORCEINLINE RowKey tableRow(const uint32_t* entry, const double (&x)[N],
                                   const std::unique_ptr<SpecialValueCounts>& no_counts, bool default_mode) {
  constexpr int kShift = ValueTable3D<Codec>::kShift;
  uint32_t e[N];
  uint32_t flags = 0;
  for (int d = 0; d < N; ++d) {
    e[d] = entry[doubleToBits(x[d]) >> kShift];
    flags |= e[d];
  }
  if (!HALVEX_LIKELY((flags >> 24) == 0)) return classifyRow<Codec, N>(x, no_counts, default_mode);
  uint32_t slot = 0, mask = 0, codes[N];
  for (int d = 0; d < N; ++d) {
    slot = slot << 3 | (e[d] >> 16 & 7u);
    mask = mask << 1 | (e[d] >> 20 & 1u);
    codes[d] = e[d] & 0xFFFFu;
  }
  return {slot, mask, rowstep_detail::pickKey<Codec, N>(mask, codes)};
}

}  // namespace leafcount_detail

// The row loop of one combination of element types, into a Fill with add(slot, mask, key), CodecType and kDims
// (LeafCountFill, trie3d::BinFill3D). With kSizeStop, the first row that takes the trie size above
// kTrieSizeThreshold is counted, logged under the `row_loop` site and ends the loop.
template <bool kSizeStop, class Fill, class... T>
void countRows(const common::SourceLoc& row_loop, Fill& fill, const uint64_t& trie_size, int32_t rows,
               bool default_mode, const T*... dims) {
  using Codec = typename Fill::CodecType;
  constexpr int Dims = Fill::kDims;
  static_assert(sizeof...(T) == Dims);
  const std::unique_ptr<SpecialValueCounts> no_counts;  // specials are summed from the slots at the end
  uint32_t slots[kClassifyBlock];
  uint32_t masks[kClassifyBlock];
  uint64_t keys[kClassifyBlock];
  [[maybe_unused]] const uint32_t* entry = nullptr;
  if constexpr (leafcount_detail::HasValueTable<Codec>::value)
    entry = valueTable3D<Codec>().entry[default_mode ? 1 : 0];
  for (int32_t start = 0; start < rows; start += kClassifyBlock) {
    const int32_t n = rows - start < kClassifyBlock ? rows - start : kClassifyBlock;
    for (int32_t j = 0; j < n; ++j) {
      RowKey row;
      if constexpr (leafcount_detail::HasValueTable<Codec>::value)
        row = leafcount_detail::tableRow<Codec, Dims>(entry, {toDouble(dims[start + j])...}, no_counts, default_mode);
      else
        row = classifyRow<Codec, Dims>({toDouble(dims[start + j])...}, no_counts, default_mode);
      slots[j] = row.slot;
      masks[j] = row.mask;
      keys[j] = row.key;
    }
    for (int32_t j = 0; j < n; ++j) {
      fill.add(slots[j], masks[j], keys[j]);
      if constexpr (kSizeStop) {
        if (trie_size > kTrieSizeThreshold) {
          const int32_t i = start + j;
          if constexpr (Dims == 3) logSizeStop(row_loop, i, dims[i]...);
          return;
        }
      }
    }
  }
}

}  // namespace halvex::core::schema
