#pragma once
// Strict reading of one input buffer's payload: every node record is checked against the buffer before it is
// read (presence words present, count width 1 to 32, the whole count block present, presence and counts
// agreeing). Any violation is logged on "halvex-merge" and thrown as std::runtime_error naming the buffer, so a
// merge never reads past an input nor writes a node it does not hold.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/Endian.h"
#include "serdes/Bits.h"
#include "serdes/NodeRecord.h"

namespace halvex::merge {

class InputCursor {
 public:
  // `index` is 1 or 2, the buffer's place in the merge; reading starts at `start` (the header length).
  InputCursor(const std::vector<uint8_t>& buffer, size_t start, int index)
      : buffer_(buffer), position_(start), index_(index) {}

  size_t position() const { return position_; }
  int index() const { return index_; }

  // Logs and throws std::runtime_error "Malformed Halvex buffer <index>: <what> at offset <offset>".
  [[noreturn]] void fail(const std::string& what, size_t offset) const;

  // The next node record as a new node (children empty).
  template <class NodeT>
  std::unique_ptr<NodeT> readNode() {
    constexpr size_t kPresenceBytes = NodeT::kWords * 8;
    const size_t start = position_;
    const auto fail = [&](const std::string& what) { this->fail(what, start); };
    const size_t left = buffer_.size() - position_;
    if (left < kPresenceBytes) fail("presence set truncated");
    const uint8_t* p = buffer_.data() + position_;
    size_t present = 0;
    for (size_t w = 0; w < NodeT::kWords; ++w) present += static_cast<size_t>(popcount64(readU64LE(p + 8 * w)));
    if (left == kPresenceBytes) fail("count block missing");
    const unsigned width = p[kPresenceBytes];
    if (width < 1 || width > 32) fail("count width " + std::to_string(width) + " outside 1 to 32");
    if (left - kPresenceBytes - 1 < (present * width + 7) / 8) fail("count block truncated");
    auto node = core::serdes::readNodeRecord<NodeT>(buffer_, position_);
    if (!node) fail("malformed node record");
    return node;
  }

 private:
  const std::vector<uint8_t>& buffer_;
  size_t position_;
  int index_;
};

}  // namespace halvex::merge
