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
#include <type_traits>
#include <variant>
#include <vector>

#include <spdlog/spdlog.h>

#include "ReaderRoundTrip.h"
#include "common/Header.h"
#include "common/Logger.h"
#include "io/HalvexReader.h"

namespace {

using halvex::core::common::ConfigWire;
using halvex_fuzz::Bytes;

// Every registered configuration byte; the compact ones are refused by the reader.
constexpr uint8_t kWires[] = {0x00, 0x01, 0x02, 0x10, 0x11, 0x12, 0x20, 0x21, 0x22, 0x30, 0x31, 0x32};

uint8_t wireOf(uint8_t byte) {
  for (uint8_t w : kWires)
    if (w == byte) return w;
  return kWires[byte % sizeof(kWires)];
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
  std::visit(
      [](const auto& alt) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(alt)>, std::monostate>) {
          if (alt) checkRewrite(*alt);
        }
      },
      trie);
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
