#pragma once
// mergeHalvex: two buffers of one public configuration merged into one buffer or file whose bin counts and header
// counters are the sums of the two.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MergeStrategy.h"
#include "registry/ConfigWire.h"

namespace halvex::merge {

// The merge's configuration index, in configuration-byte order.
enum class TrieConfig : int {
  Config1DxT = 0,
  Config1DxF = 1,
  Config1DxP = 2,
  Config2DxF = 3,
  Config2DxP = 4,
  Config3DxF = 5,
  Config3DxP = 6,
  Config4DxF = 7,
  Config4DxP = 8,
};

// Throws std::runtime_error "Unsupported Halvex configuration: 0x.." (logged) for a byte without an index.
TrieConfig detectConfigFromHeader(core::common::ConfigWire wire);

// Throws std::runtime_error "Unsupported config" for a value outside the enumeration.
std::unique_ptr<MergeStrategy> makeMergeStrategy(TrieConfig config);

// Validates both buffers, requires equal configuration bytes and streams them into the merged buffer. Every
// failure throws std::runtime_error naming the buffer at fault; nothing is returned then.
std::vector<uint8_t> mergeHalvex(const std::vector<uint8_t>& buffer1, const std::vector<uint8_t>& buffer2);

// The same merge written to `output_path`: through a temporary file in the target's directory that replaces the
// target only once it is completely written, so on any failure the target keeps what it held.
void mergeHalvex(const std::vector<uint8_t>& buffer1, const std::vector<uint8_t>& buffer2,
                 const std::string& output_path);

}  // namespace halvex::merge
