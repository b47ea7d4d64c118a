// libFuzzer target over mergeHalvex, on the buffers of FuzzBuffers.h.
//
// A buffer the reader accepts merges with an empty buffer of its configuration into its own trie written again,
// and with itself unless a sum leaves 32 bits; a buffer the reader refuses is refused by the merge.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "FuzzBuffers.h"
#include "HalvexMerge.h"
#include "MergeStrategy.h"
#include "ReaderRoundTrip.h"
#include "common/Header.h"
#include "common/Logger.h"
#include "io/HalvexReader.h"
#include "registry/ConfigTable.h"
#include "serdes/NodeTypes.h"

using ::halvex::core::serdes::makeZeroNode;

namespace {

using halvex_fuzz::Bytes;

// A complete buffer of the configuration with an empty root.
template <class Root>
Bytes emptyBuffer(halvex::core::common::ConfigWire wire) {
  Bytes out;
  halvex::core::common::writeHeader(halvex::core::common::makeHeader(wire, 0, 0, 0, 0, 0, 0, 0), out);
  halvex_fuzz::writePayload(*makeZeroNode<Root>(), out);
  halvex::core::common::patchHeader(out, out.size() - halvex::core::common::kHeaderLength);
  return out;
}

bool merges(const Bytes& a, const Bytes& b, Bytes& merged, std::string& failure) {
  try {
    merged = halvex::merge::mergeHalvex(a, b);
    return true;
  } catch (const std::exception& e) {
    failure = e.what();
    return false;
  }
}

void mergeBuffer(const Bytes& buffer) {
  halvex::core::io::HalvexReader reader;
  bool parsed = false;
  const bool accepted = halvex_fuzz::readerAccepts(buffer, reader, parsed);
  Bytes merged;
  std::string failure;
  if (!parsed || !accepted) {
    if (merges(buffer, buffer, merged, failure)) std::abort();
    return;
  }
  reader.read(buffer);
  auto trie = reader.takeTrie();
  halvex::core::registry::visitConfig(reader.getHeader().config, [&](auto row) {
    using Row = decltype(row);
    if constexpr (Row::kReadable) {
      const auto& root = std::get<Row::kAlternative>(trie);
      if (!merges(buffer, emptyBuffer<typename Row::Root>(Row::kWire), merged, failure)) std::abort();
      // The payload merged with nothing is the trie the reader built, written again.
      Bytes expected;
      halvex_fuzz::writePayload(*root, expected);
      if (Bytes(merged.begin() + halvex::core::common::kHeaderLength, merged.end()) != expected) std::abort();
      if (!merges(buffer, buffer, merged, failure) && failure.rfind("Merged count exceeds 32 bits in ", 0) != 0)
        std::abort();
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  halvex::core::common::coreLogger()->set_level(spdlog::level::off);
  halvex::merge::mergeLogger()->set_level(spdlog::level::off);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  halvex_fuzz::forEachBuffer(data, size, mergeBuffer);
  return 0;
}
