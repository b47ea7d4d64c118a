#pragma once
// Reading of one input buffer's payload for the merge, on the shared payload cursor, by the rule every consumer
// applies (PayloadCursor.h): a record the reader would refuse is logged on "halvex-merge" and thrown as
// std::runtime_error naming the buffer, so a merge never reads past an input nor writes a node it does not hold.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "serdes/NodeTypes.h"
#include "serdes/PayloadCursor.h"

namespace halvex::merge {

using ::halvex::core::serdes::makeZeroNode;

class InputCursor {
 public:
  // `index` is 1 or 2, the buffer's place in the merge; reading starts at `start` (the header length).
  InputCursor(const std::vector<uint8_t>& buffer, size_t start, int index) : cursor_(buffer, start), index_(index) {}

  int index() const { return index_; }

  // Logs and throws std::runtime_error "Malformed Halvex buffer <index> at offset <offset>: <what>".
  [[noreturn]] void fail(const std::string& what, size_t offset) const;

  // The next node record as a new node (children empty).
  template <class NodeT>
  std::unique_ptr<NodeT> readNode() {
    auto node = makeZeroNode<NodeT>();
    if (core::serdes::isFatal(cursor_.readRecord(*node))) {
      const core::serdes::PayloadFault& f = cursor_.fault();
      fail(core::serdes::payloadErrorText(f.error, f.detail), f.offset);
    }
    return node;
  }

 private:
  core::serdes::PayloadCursor cursor_;
  int index_;
};

}  // namespace halvex::merge
