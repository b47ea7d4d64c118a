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

#include "common/ByteSpan.h"
#include "common/Endian.h"
#include "serdes/Bits.h"
#include "serdes/CountUnpack.h"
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

// What every consumer of a payload accepts (the reader, the bin listing and the merge): a node record whose read
// is not fatal (a node without present slots takes any width byte, and may end the buffer without one), and
// after the root's subtree the end marker, which a two-dimensional payload may lack. Bytes after it are ignored.
//
// True when the read cannot go on (every error except kNoCountBlock).
constexpr bool isFatal(PayloadError e) noexcept { return e != PayloadError::kNone && e != PayloadError::kNoCountBlock; }
// Whether a payload of `dims` dimensions needs its end marker (the two-dimensional readers keep the root).
constexpr bool endMarkerRequired(int dims) noexcept { return dims != 2; }

// The first fatal error of a payload read and the byte where the record or end marker it belongs to starts.
struct PayloadFault {
  PayloadError error = PayloadError::kNone;
  uint32_t detail = 0;
  size_t offset = 0;
};

// The log text of an error with its detail.
std::string payloadErrorText(PayloadError e, uint32_t detail);
// "<error text> (node record at byte <offset>)", or "end marker" for the end-marker errors.
std::string payloadFaultText(const PayloadFault& fault);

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
  PayloadCursor(common::ByteSpan buffer, size_t position) : buffer_(buffer), position_(position) {}

  size_t position() const { return position_; }
  bool atEnd() const { return position_ >= buffer_.size(); }
  // Detail of the last error (count width, value index), 0 otherwise.
  uint32_t detail() const { return detail_; }
  // The first fatal error of a record or end-marker read, with the offset of what was being read.
  const PayloadFault& fault() const { return fault_; }
  // Records a fault found by the caller (the first one is kept).
  void noteFault(PayloadError e, size_t offset) {
    if (fault_.error == PayloadError::kNone) fault_ = {e, detail_, offset};
  }

  // One record into a node or a view: presence words, then the count block. Every count is written, absent
  // slots with 0, unless `counts_zeroed` says the node's counts are zero already: then only present ones are.
  template <class NodeT>
  PayloadError readRecord(NodeT& node, bool counts_zeroed = false) {
    const size_t start = position_;
    uint64_t words[NodeT::kWords];
    const PayloadError e = readRecordParts<NodeT::kSlots, NodeT::kWords>(words, node.counts, counts_zeroed);
    if (isFatal(e)) {
      noteFault(e, start);
      return e;
    }
    if constexpr (NodeT::kHasPresence) std::copy(words, words + NodeT::kWords, node.presence.words);
    return e;
  }
  template <std::size_t N>
  PayloadError readRecord(NodeRecordView<N>& view) {
    const size_t start = position_;
    const PayloadError e = readRecordParts<N, NodeRecordView<N>::kWords>(view.words, view.counts, false);
    if (isFatal(e)) noteFault(e, start);
    return e;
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
    int width = 0;
    std::size_t bytes = 0;
    if (const PayloadError e = openCounts(count, width, bytes); e != PayloadError::kNone || count == 0) return e;
    unpackCounts(width, buffer_.data() + position_, buffer_.size() - position_, count, values);
    position_ += bytes;
    return PayloadError::kNone;
  }

  // The end marker; the position moves past it only when it is there.
  PayloadError readEndMarker() {
    detail_ = 0;
    if (position_ > buffer_.size() || buffer_.size() - position_ < 4) {
      noteFault(PayloadError::kEndMarkerTruncated, position_);
      return PayloadError::kEndMarkerTruncated;
    }
    for (size_t i = 0; i < 4; ++i) {
      if (buffer_[position_ + i] != 0xFF) {
        noteFault(PayloadError::kEndMarkerWrong, position_);
        return PayloadError::kEndMarkerWrong;
      }
    }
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
  // Reads the width byte of a block of `count` values and checks that the values are all there (`bytes` of
  // them); on kCountsTruncated the rest of the buffer is consumed and the detail is the index of the first value
  // cut off. The position stays before the values.
  PayloadError openCounts(std::size_t count, int& width, std::size_t& bytes) {
    detail_ = 0;
    if (position_ >= buffer_.size()) return PayloadError::kCountsMissing;
    const int w = buffer_[position_++];
    if (count == 0) return PayloadError::kNone;
    if (w < 1 || w > 32) {
      detail_ = static_cast<uint32_t>(w);
      return PayloadError::kCountWidth;
    }
    const std::size_t readable = buffer_.size() - position_;
    const std::size_t needed = (count * static_cast<std::size_t>(w) + 7) / 8;
    if (readable < needed) {
      detail_ = static_cast<uint32_t>((readable * 8) / static_cast<std::size_t>(w));
      position_ = buffer_.size();
      return PayloadError::kCountsTruncated;
    }
    width = w;
    bytes = needed;
    return PayloadError::kNone;
  }

  template <std::size_t Slots, std::size_t Words>
  PayloadError readRecordParts(uint64_t* words, uint32_t* counts, bool counts_zeroed) {
    if (const PayloadError e = readPresence(Words, words); e != PayloadError::kNone) return e;
    // Slots past N (a 32-slot node's upper word bits) would take counts that belong to no slot.
    if constexpr (Slots % 64 != 0) {
      if (words[Words - 1] >> (Slots % 64)) return PayloadError::kPresenceBeyondSlots;
    }
    std::size_t present = 0;
    for (std::size_t i = 0; i < Words; ++i) present += static_cast<std::size_t>(popcount64(words[i]));
    int width = 0;
    std::size_t bytes = 0;
    if (const PayloadError e = openCounts(present, width, bytes); e != PayloadError::kNone || present == 0) {
      // A node without present slots needs no values: a missing count block is left to the end-marker check.
      if (present > 0) return e;
      if (!counts_zeroed) std::fill(counts, counts + Slots, 0u);
      return e == PayloadError::kNone ? e : PayloadError::kNoCountBlock;
    }
    const uint8_t* data = buffer_.data() + position_;
    const std::size_t readable = buffer_.size() - position_;
    position_ += bytes;
    bool zero_present = false;
    if (present == Slots) {
      zero_present = unpackCounts(width, data, readable, Slots, counts);
    } else {
      // Unpacked in value order, then moved to their slots word by word of the presence set.
      uint32_t values[Slots];
      zero_present = unpackCounts(width, data, readable, present, values);
      const uint32_t* v = values;
      for (std::size_t k = 0; k < Words; ++k) {
        uint32_t* slots = counts + 64 * k;
        uint64_t m = words[k];
        if (Slots - 64 * k >= 64 && m == ~uint64_t{0}) {
          std::copy(v, v + 64, slots);
          v += 64;
          continue;
        }
        if (!counts_zeroed) std::fill(slots, slots + std::min<std::size_t>(64, Slots - 64 * k), 0u);
        for (; m; m &= m - 1) slots[ctz64(m)] = *v++;
      }
    }
    if (zero_present) return PayloadError::kZeroCount;
    return PayloadError::kNone;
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

  common::ByteSpan buffer_;
  size_t position_;
  uint32_t detail_ = 0;
  PayloadFault fault_;
};

}  // namespace halvex::core::serdes
