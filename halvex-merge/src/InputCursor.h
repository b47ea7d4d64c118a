#pragma once
// Strict reading of one input buffer's payload for the merge, on the shared payload cursor: every node record is
// read bounds-checked (presence words present, count width 1 to 32, the whole count block present, presence and
// counts agreeing). Any violation is logged on "halvex-merge" and thrown as std::runtime_error naming the buffer,
// so a merge never reads past an input nor writes a node it does not hold.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "serdes/NodeTypes.h"
#include "serdes/PayloadCursor.h"

namespace halvex::merge {

class InputCursor {
 public:
  // `index` is 1 or 2, the buffer's place in the merge; reading starts at `start` (the header length).
  InputCursor(const std::vector<uint8_t>& buffer, size_t start, int index)
      : buffer_(buffer), cursor_(buffer, start), index_(index) {}

  int index() const { return index_; }

  // Logs and throws std::runtime_error "Malformed Halvex buffer <index> at offset <offset>: <what>".
  [[noreturn]] void fail(const std::string& what, size_t offset) const;

  // The next node record as a new node (children empty).
  template <class NodeT>
  std::unique_ptr<NodeT> readNode() {
    const size_t start = cursor_.position();
    auto node = makeZeroNode<NodeT>();
    const core::serdes::PayloadError e = cursor_.readRecord(*node);
    if (e != core::serdes::PayloadError::kNone) fail(core::serdes::payloadErrorText(e, cursor_.detail()), start);
    // The cursor takes any width for a record without present slots; the format has none outside 1 to 32.
    const unsigned width = buffer_[start + NodeT::kWords * 8];
    if (width < 1 || width > 32) fail("Invalid count width " + std::to_string(width) + " in count block.", start);
    return node;
  }

 private:
  const std::vector<uint8_t>& buffer_;
  core::serdes::PayloadCursor cursor_;
  int index_;
};

}  // namespace halvex::merge
