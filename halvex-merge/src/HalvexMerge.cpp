/*
 * Merges two serialized buffers into one after checking that both can be read and share a
 * configuration byte. Each input first goes through a reader whose trie is only tested, not
 * merged; the byte then selects a strategy, which works on the raw buffers again. The file variant
 * finishes the in-memory merge before it touches the output path, so a refused input never reaches
 * the disk.
 */
#include "HalvexMerge.h"

#include <exception>
#include <stdexcept>

#include <fmt/core.h>

#include "StrategyFactory.h"
#include "common/Logger.h"
#include "io/FileReplacement.h"
#include "io/HalvexReader.h"
#include "io/VisitTrie.h"
#include "registry/ConfigTable.h"

namespace halvex::merge {

using core::common::ConfigWire;
using core::io::HalvexReader;

namespace {

constexpr const char* kMergeFunc = "halvex::merge::mergeHalvex";

// fmt does not format a scoped enum by itself, so the value is widened to unsigned; a byte of 10
// then prints as 0x0a.
unsigned byteOf(ConfigWire wire) { return static_cast<unsigned>(wire); }

// Reads one input for validation; any refusal is logged and rethrown naming the buffer.
void validate(HalvexReader& reader, const std::vector<uint8_t>& buffer, int index) {
  std::string failure;
  try {
    reader.read(buffer);
    // A read can end without an exception and still yield no root. Testing the trie catches that
    // case, and the text comes from the fault the reader recorded.
    if (!core::io::holdsRoot(reader.takeTrie())) failure = "Malformed payload: " + core::serdes::payloadFaultText(reader.payloadFault());
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (failure.empty()) return;
  HALVEX_LOG_ERROR(mergeLogger(), kMergeFunc, "Failed to read buffer {}: {}", index, failure);
  // Whichever standard exception was caught, the caller sees std::runtime_error with the buffer's
  // number, 1 or 2.
  throw std::runtime_error("Invalid Halvex buffer " + std::to_string(index) + ": " + failure);
}

}  // namespace

// The index is the configuration's place among the readable rows of the configuration table.
TrieConfig detectConfigFromHeader(ConfigWire wire) {
  int index = -1;
  core::registry::visitConfig(wire, [&index](auto row) {
    // Readable alternatives count from 1 and the enumeration from 0, hence the minus one:
    // alternative 4 gives index 3, Config2DxF. The index stays -1 when no readable row is visited,
    // which leads to the throw below.
    if constexpr (decltype(row)::kReadable) index = static_cast<int>(decltype(row)::kAlternative) - 1;
  });
  if (index >= 0) return static_cast<TrieConfig>(index);
  HALVEX_LOG_ERROR(mergeLogger(), "halvex::merge::detectConfigFromHeader", "Unsupported trie configuration: 0x{:02x}",
                   byteOf(wire));
  // make_format_args keeps references to its arguments, so the value gets a named variable that
  // outlives the call.
  const unsigned byte = byteOf(wire);
  throw std::runtime_error(
      core::common::formatText("Unsupported Halvex configuration: 0x{:02x}", fmt::make_format_args(byte)));
}

std::unique_ptr<MergeStrategy> makeMergeStrategy(TrieConfig config) {
  switch (config) {
    case TrieConfig::Config1DxT: return dim1::makeMerge1DxT();
    case TrieConfig::Config1DxF: return dim1::makeMerge1DxF();
    case TrieConfig::Config1DxP: return dim1::makeMerge1DxP();
    case TrieConfig::Config2DxF: return dim2::makeMerge2DxF();
    case TrieConfig::Config2DxP: return dim2::makeMerge2DxP();
    case TrieConfig::Config3DxF: return dim3::makeMerge3DxF();
    case TrieConfig::Config3DxP: return dim3::makeMerge3DxP();
    case TrieConfig::Config4DxF: return dim4::makeMerge4DxF();
    case TrieConfig::Config4DxP: return dim4::makeMerge4DxP();
  }
  // The switch has no default label, so a compiler can warn about an enumerator without a case;
  // only a value cast from outside the enumeration gets here.
  throw std::runtime_error("Unsupported config");
}

std::vector<uint8_t> mergeHalvex(const std::vector<uint8_t>& buffer1, const std::vector<uint8_t>& buffer2) {
  const auto log = mergeLogger();
  HALVEX_LOG_INFO(log, kMergeFunc, "Starting Halvex merge operation");
  HALVEX_LOG_INFO(log, kMergeFunc, "Buffer 1 size: {} bytes", buffer1.size());
  HALVEX_LOG_INFO(log, kMergeFunc, "Buffer 2 size: {} bytes", buffer2.size());

  HalvexReader reader1, reader2;
  validate(reader1, buffer1, 1);
  validate(reader2, buffer2, 2);

  const ConfigWire wire1 = reader1.getHeader().config, wire2 = reader2.getHeader().config;
  // This check has to come before the strategy is chosen: the choice uses wire1 alone, and buffer
  // 2 would be read by the node layout of buffer 1.
  if (wire1 != wire2) {
    HALVEX_LOG_ERROR(log, kMergeFunc, "Cannot merge buffers with different configurations: 0x{:02x} vs 0x{:02x}",
                     byteOf(wire1), byteOf(wire2));
    const unsigned byte1 = byteOf(wire1), byte2 = byteOf(wire2);
    throw std::runtime_error(core::common::formatText("Buffer configuration mismatch: 0x{:02x} vs 0x{:02x}",
                                                      fmt::make_format_args(byte1, byte2)));
  }
  HALVEX_LOG_INFO(log, kMergeFunc, "Detected configuration: 0x{:02x}", byteOf(wire1));

  std::vector<uint8_t> result = makeMergeStrategy(detectConfigFromHeader(wire1))->merge(buffer1, buffer2);
  HALVEX_LOG_INFO(log, kMergeFunc, "Merge completed successfully. Output size: {} bytes", result.size());
  return result;
}

void mergeHalvex(const std::vector<uint8_t>& buffer1, const std::vector<uint8_t>& buffer2,
                 const std::string& output_path) {
  const std::vector<uint8_t> result = mergeHalvex(buffer1, buffer2);
  const auto log = mergeLogger();
  // A NUL in the path is refused by replaceFileContent; messages show it as \0 instead of ending there.
  const std::string shown = core::io::printablePath(output_path);
  HALVEX_LOG_INFO(log, kMergeFunc, "Writing merged result to: {}", shown);
  using core::io::ReplaceResult;
  // Each failing case throws, so none runs on into the next.
  switch (core::io::replaceFileContent(output_path, result)) {
    case ReplaceResult::kOpenFailed:
      HALVEX_LOG_THROW(log, kMergeFunc, std::runtime_error, "Failed to open output file: {}", shown);
    case ReplaceResult::kWriteFailed:
      HALVEX_LOG_THROW(log, kMergeFunc, std::runtime_error, "Failed to write to output file: {}", shown);
    case ReplaceResult::kDone:
      break;
  }
  HALVEX_LOG_INFO(log, kMergeFunc, "Merge completed successfully. Output written to: {}", shown);
}

}  // namespace halvex::merge
