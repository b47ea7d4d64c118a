/*
 * Rebuilds a typed trie in two stages: the header is parsed first, then the table row matching its
 * configuration byte reads the payload that follows into that row's variant alternative.
 */
#include "io/HalvexReader.h"

#include <stdexcept>
#include <type_traits>

#include "common/Logger.h"
#include "registry/ConfigTable.h"

namespace halvex::core::io {

void HalvexReader::read(const std::vector<uint8_t>& buffer) {
  const common::HalvexHeader header = common::parseHeader(buffer);
  const common::ConfigParams params = common::configParams(header);
  // Both header calls have returned by now, so a throw from them changes no member. A
  // configuration refused further down has already replaced these three, but not trie_.
  header_ = header;
  dims_ = params.dims;
  bit_length_ = params.bit_length;

  size_t position = header.header_length;
  // Records that a readable row matched, not that its root is non-null.
  bool rebuilt = false;
  registry::visitConfig(header.config, [&](auto row) {
    using Row = decltype(row);
    if constexpr (Row::kReadable) {
      static_assert(std::is_same_v<std::variant_alternative_t<Row::kAlternative, HalvexType>,
                                   std::unique_ptr<typename Row::Root>>,
                    "the row's alternative holds its root type");
      payload_fault_ = {};
      trie_.template emplace<Row::kAlternative>(Row::read(buffer, position, &payload_fault_));
      rebuilt = true;
    }
  });
  if (!rebuilt) {
    HALVEX_LOG_ERROR(common::coreLogger(), "halvex::core::io::HalvexReader::read",
                     "Unsupported trie configuration: 0x{:02x}", static_cast<unsigned>(header.config));
    throw std::runtime_error("Unsupported Halvex format");
  }
}

}  // namespace halvex::core::io
