#pragma once
// The buffers a fuzz input stands for, shared by every target: the input itself (header checks included), and
// the input after its first byte as a payload behind a valid header whose configuration byte comes from that
// first byte, so the CRC passes and the payload readers are reached.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "common/Header.h"
#include "shared/QueryFrame.h"
#include "io/VisitTrie.h"
#include "io/HalvexReader.h"
#include "registry/ConfigTable.h"

namespace halvex_fuzz {

// A configuration byte of the table: the byte itself when it has a row, else one chosen by it.
inline uint8_t wireOf(uint8_t byte) {
  using halvex::core::registry::kConfigWires;
  for (uint8_t w : kConfigWires)
    if (w == byte) return w;
  return kConfigWires[byte % sizeof(kConfigWires)];
}

// fn(buffer) for the whole input, then for the payload behind a valid header.
template <class Fn>
void forEachBuffer(const uint8_t* data, size_t size, Fn&& fn) {
  fn(std::vector<uint8_t>(data, data + size));
  if (size == 0) return;
  const auto wire = static_cast<halvex::core::common::ConfigWire>(wireOf(data[0]));
  std::vector<uint8_t> buffer;
  halvex::core::common::writeHeader(halvex::core::common::makeHeader(wire, 0, 0, 0, 0, 0, 0, 0), buffer);
  buffer.insert(buffer.end(), data + 1, data + size);
  halvex::core::common::patchHeader(buffer, size - 1);
  fn(buffer);
}

// The reader's verdict, the rule every consumer follows: the header parses (`parsed`), and a root of a public
// configuration comes back.
inline bool readerAccepts(const std::vector<uint8_t>& buffer, halvex::core::io::HalvexReader& reader, bool& parsed) {
  parsed = false;
  try {
    (void)halvex::core::common::parseHeader(buffer);
    parsed = true;
    reader.read(buffer);
  } catch (const std::exception&) {
    return false;
  }
  return halvex::core::io::holdsRoot(reader.takeTrie());
}

}  // namespace halvex_fuzz
