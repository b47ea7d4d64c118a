/*
 * Builds the state shared by the query classes: the reader parses the buffer, and the key width it
 * reports sizes the histogram. A width that Histogram refuses throws during construction. A
 * multi-dimensional buffer can still yield a frame, which is why queries call isOneDimensional
 * themselves.
 */
#include "shared/QueryFrame.h"

namespace halvex::query::shared {

QueryFrame buildQueryFrame(const std::vector<uint8_t>& buffer, TableAllocation allocation) {
  core::io::HalvexReader reader;
  reader.read(buffer);
  QueryFrame frame;
  frame.dims = static_cast<int16_t>(reader.getDims());
  frame.bit_length = static_cast<int16_t>(reader.getBitLength());
  frame.trie = reader.takeTrie();
  frame.header = reader.getHeader();
  const auto width = static_cast<uint64_t>(frame.bit_length);
  if (allocation == TableAllocation::Joint) {
    frame.histogram = std::make_shared<const meta::Histogram>(width);
  } else {
    frame.histogram = std::shared_ptr<const meta::Histogram>(new meta::Histogram(width));
  }
  return frame;
}

bool isOneDimensional(const QueryFrame& frame) {
  return frame.dims == 1 && (frame.bit_length == 13 || frame.bit_length == 16 || frame.bit_length == 20);
}

}  // namespace halvex::query::shared
