// libFuzzer target over HalvexReader::read for every configuration byte.
//
// Each input is read as the two buffers of FuzzBuffers.h. A trie that reads back must survive writing and reading
// again unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <variant>
#include <vector>

#include <spdlog/spdlog.h>

#include "FuzzBuffers.h"
#include "ReaderRoundTrip.h"
#include "common/Header.h"
#include "common/Logger.h"
#include "io/HalvexReader.h"
#include "registry/ConfigTable.h"

namespace {

using halvex_fuzz::Bytes;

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
  halvex::core::registry::visitConfig(reader.getHeader().config, [&trie](auto row) {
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
  halvex_fuzz::forEachBuffer(data, size, readBuffer);
  return 0;
}
