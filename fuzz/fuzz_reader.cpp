// libFuzzer target over HalvexReader::read for every configuration byte.
//
// Each input is read twice: as a whole buffer (header checks included), and as a payload behind a valid header
// whose configuration byte comes from the first input byte, so the CRC passes and the payload readers are
// reached.  A trie that reads back must survive writing and reading again unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <variant>
#include <vector>

#include <spdlog/spdlog.h>

#include "ReaderRoundTrip.h"
#include "common/Header.h"
#include "common/Logger.h"
#include "io/HalvexReader.h"
#include "registry/ConfigTable.h"

namespace {

using halvex::core::common::ConfigWire;
using halvex_fuzz::Bytes;

// Every configuration byte of the table; the compact ones are refused by the reader.
using halvex::core::common::kConfigWires;

uint8_t wireOf(uint8_t byte) {
  for (uint8_t w : kConfigWires)
    if (w == byte) return w;
  return kConfigWires[byte % sizeof(kConfigWires)];
}

// A trie that was read is written, read and written again: both byte forms must agree.
template <class RootT>
void checkRewrite(const RootT& root) {
  Bytes once;
  halvex_fuzz::writePayload(root, once);
  size_t pos = 0;
  const auto again = halvex_fuzz::readPayload<RootT>(once, pos);
  if (!again || pos != once.size()) std::abort();
  Bytes twice;
  halvex_fuzz::writePayload(*again, twice);
  if (twice != once) std::abort();
}

void readBuffer(const Bytes& buffer) {
  halvex::core::io::HalvexReader reader;
  try {
    reader.read(buffer);
  } catch (const std::exception&) {
    return;  // header refusals and compact configurations
  }
  auto trie = reader.takeTrie();
  halvex::core::common::visitConfig(reader.getHeader().config, [&trie](auto row) {
    using Row = decltype(row);
    if constexpr (Row::kReadable) {
      if (const auto& root = std::get<Row::kAlternative>(trie)) checkRewrite(*root);
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  halvex::core::common::coreLogger()->set_level(spdlog::level::off);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  readBuffer(Bytes(data, data + size));
  if (size == 0) return 0;

  const auto wire = static_cast<ConfigWire>(wireOf(data[0]));
  Bytes buffer;
  halvex::core::common::writeHeader(halvex::core::common::makeHeader(wire, 0, 0, 0, 0, 0, 0, 0), buffer);
  buffer.insert(buffer.end(), data + 1, data + size);
  halvex::core::common::patchHeader(buffer, size - 1);
  readBuffer(buffer);
  return 0;
}
