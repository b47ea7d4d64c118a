#pragma once
// Bounds-checked reading of a serialized payload: node records, the end marker and whole subtrees, without
// allocating and without logging. Every read returns a PayloadError; the caller logs it on its own logger
// (payloadErrorText gives the text) and decides what to do.
//
//   PayloadCursor cursor(buffer, position);
//   NodeRecordView<1024> record;                        // or a node: cursor.readRecord(*node)
//   if (PayloadError e = cursor.readRecord(record); isFatal(e)) { ...log, throw... }
//   cursor.skipSubtree<Node1024_h1>(2);                 // a node and the levels below it, unread
//   cursor.readEndMarker();
//
// The position moves exactly as far as the bytes that were consumed, also on failure.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "common/Endian.h"
#include "serdes/Bits.h"
#include "serdes/NodeTypes.h"

namespace halvex::core::serdes {

enum class PayloadError : uint8_t {
  kNone,
  kPresenceTruncated,    // the presence words run past the end
  kPresenceBeyondSlots,  // presence bits above the node's last slot
  kCountsMissing,        // no count block at the end of the payload
  kNoCountBlock,         // the same for a node without present slots: the record itself is complete
  kCountWidth,           // width byte outside 1..32 (detail: the width)
  kCountsTruncated,      // the count block runs past the end (detail: index of the value being read)
  kZeroCount,            // a present slot with count 0
  kEndMarkerTruncated,   // fewer than four bytes left for the end marker
  kEndMarkerWrong,       // the four bytes are not FF FF FF FF
};

// True when the read cannot go on (every error except kNoCountBlock).
constexpr bool isFatal(PayloadError e) noexcept { return e != PayloadError::kNone && e != PayloadError::kNoCountBlock; }

// The log text of an error with its detail, and the name of the primitive it comes from.
std::string payloadErrorText(PayloadError e, uint32_t detail);
const char* payloadErrorSource(PayloadError e);

// A node record read without a node: presence words and the count of every slot (0 where absent).
template <std::size_t N>
struct NodeRecordView {
  static constexpr std::size_t kSlots = N;
  static constexpr std::size_t kWords = PresenceBits<N>::kWords;
  uint64_t words[kWords];
  uint32_t counts[N];
  bool present(std::size_t i) const { return (words[i >> 6] >> (i & 63)) & 1u; }
};

class PayloadCursor {
 public:
  PayloadCursor(const std::vector<uint8_t>& buffer, size_t position) : buffer_(buffer), position_(position) {}

  size_t position() const { return position_; }
  bool atEnd() const { return position_ >= buffer_.size(); }
  // Detail of the last error (count width, value index), 0 otherwise.
  uint32_t detail() const { return detail_; }

  // One record into a node (fields overwritten) or a view: presence words, then the count block.
  template <class NodeT>
  PayloadError readRecord(NodeT& node) {
    uint64_t words[NodeT::kWords];
    const PayloadError e = readRecordParts<NodeT::kSlots, NodeT::kWords>(words, node.counts);
    if (isFatal(e)) return e;
    if constexpr (NodeT::kHasPresence) std::copy(words, words + NodeT::kWords, node.presence.words);
    return e;
  }
  template <std::size_t N>
  PayloadError readRecord(NodeRecordView<N>& view) {
    return readRecordParts<N, NodeRecordView<N>::kWords>(view.words, view.counts);
  }

  // `count` presence words; kPresenceTruncated when the buffer runs out (the words before it are consumed).
  PayloadError readPresence(std::size_t count, uint64_t* words) {
    for (std::size_t i = 0; i < count; ++i) {
      if (position_ > buffer_.size() || buffer_.size() - position_ < 8) return PayloadError::kPresenceTruncated;
      words[i] = readU64LE(buffer_.data() + position_);
      position_ += 8;
    }
    return PayloadError::kNone;
  }

  // A count block of `count` values into `values`.
  PayloadError readCounts(std::size_t count, uint32_t* values) {
    detail_ = 0;
    if (position_ >= buffer_.size()) return PayloadError::kCountsMissing;
    const int w = buffer_[position_++];
    if (count == 0) return PayloadError::kNone;
    if (w < 1 || w > 32) {
      detail_ = static_cast<uint32_t>(w);
      return PayloadError::kCountWidth;
    }
    const uint64_t mask = (w == 32) ? 0xFFFFFFFFull : ((uint64_t{1} << w) - 1);
    uint64_t acc = 0;
    int fill = 0;
    const size_t needed = (count * static_cast<size_t>(w) + 7) / 8;
    if (buffer_.size() - position_ >= needed) {
      // The whole block is there: no per-byte bounds test.
      const uint8_t* p = buffer_.data() + position_;
      for (size_t i = 0; i < count; ++i) {
        while (fill < w) {
          acc |= static_cast<uint64_t>(*p++) << fill;
          fill += 8;
        }
        values[i] = static_cast<uint32_t>(acc & mask);
        acc >>= w;
        fill -= w;
      }
      position_ += needed;
      return PayloadError::kNone;
    }
    for (size_t i = 0; i < count; ++i) {
      while (fill < w) {
        if (position_ >= buffer_.size()) {
          detail_ = static_cast<uint32_t>(i);
          return PayloadError::kCountsTruncated;
        }
        acc |= static_cast<uint64_t>(buffer_[position_++]) << fill;
        fill += 8;
      }
      values[i] = static_cast<uint32_t>(acc & mask);
      acc >>= w;
      fill -= w;
    }
    return PayloadError::kNone;
  }

  // The end marker; the position moves past it only when it is there.
  PayloadError readEndMarker() {
    if (position_ > buffer_.size() || buffer_.size() - position_ < 4) return PayloadError::kEndMarkerTruncated;
    for (size_t i = 0; i < 4; ++i)
      if (buffer_[position_ + i] != 0xFF) return PayloadError::kEndMarkerWrong;
    position_ += 4;
    return PayloadError::kNone;
  }

  // Moves past a node of type NodeT and the `levels` - 1 levels below it (the subtree of every present slot),
  // checking bounds and count widths only.
  template <class NodeT>
  PayloadError skipSubtree(int levels) {
    uint64_t words[NodeT::kWords];
    if (const PayloadError e = readPresence(NodeT::kWords, words); e != PayloadError::kNone) return e;
    std::size_t present = 0;
    for (uint64_t w : words) present += static_cast<std::size_t>(popcount64(w));
    if (const PayloadError e = skipCounts(present); isFatal(e) || (e != PayloadError::kNone && present > 0))
      return e;
    if constexpr (NodeT::kHasChildren) {
      if (levels > 1) {
        for (std::size_t i = 0; i < NodeT::kSlots; ++i) {
          if (!((words[i >> 6] >> (i & 63)) & 1u)) continue;
          if (const PayloadError e = skipSubtree<typename NodeT::child_type>(levels - 1); e != PayloadError::kNone)
            return e;
        }
      }
    }
    return PayloadError::kNone;
  }

 private:
  template <std::size_t Slots, std::size_t Words>
  PayloadError readRecordParts(uint64_t* words, uint32_t* counts) {
    if (const PayloadError e = readPresence(Words, words); e != PayloadError::kNone) return e;
    // Slots past N (a 32-slot node's upper word bits) would take counts that belong to no slot.
    if constexpr (Slots % 64 != 0) {
      if (words[Words - 1] >> (Slots % 64)) return PayloadError::kPresenceBeyondSlots;
    }
    size_t present = 0;
    for (size_t i = 0; i < Words; ++i) present += static_cast<size_t>(popcount64(words[i]));
    // Values land at the front of `counts` first, then move to their slots (slot order >= value order).
    PayloadError soft = PayloadError::kNone;
    if (const PayloadError e = readCounts(present, counts); e != PayloadError::kNone) {
      // A node without present slots needs no values: a missing count block is left to the end-marker check.
      if (present > 0) return e;
      soft = PayloadError::kNoCountBlock;
    }
    // From the highest slot down every value still to place sits below the slot being written, so the
    // counts move to their slots in place; absent slots get 0. No data-dependent branches.
    size_t v = present;
    uint32_t zero_present = 0;
    for (size_t i = Slots; i-- > 0;) {
      const uint32_t bit = static_cast<uint32_t>((words[i >> 6] >> (i & 63)) & 1u);
      v -= bit;
      const uint32_t c = bit ? counts[v] : 0u;
      zero_present |= bit & static_cast<uint32_t>(c == 0);
      counts[i] = c;
    }
    if (zero_present) return PayloadError::kZeroCount;
    return soft;
  }

  PayloadError skipCounts(std::size_t count) {
    detail_ = 0;
    if (position_ >= buffer_.size()) return count == 0 ? PayloadError::kNoCountBlock : PayloadError::kCountsMissing;
    const int w = buffer_[position_++];
    if (count == 0) return PayloadError::kNone;
    if (w < 1 || w > 32) {
      detail_ = static_cast<uint32_t>(w);
      return PayloadError::kCountWidth;
    }
    const size_t needed = (count * static_cast<size_t>(w) + 7) / 8;
    if (buffer_.size() - position_ < needed) {
      detail_ = static_cast<uint32_t>(((buffer_.size() - position_) * 8) / static_cast<size_t>(w));
      position_ = buffer_.size();
      return PayloadError::kCountsTruncated;
    }
    position_ += needed;
    return PayloadError::kNone;
  }

  const std::vector<uint8_t>& buffer_;
  size_t position_;
  uint32_t detail_ = 0;
};

}  // namespace halvex::core::serdes
