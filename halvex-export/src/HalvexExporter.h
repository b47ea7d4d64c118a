#pragma once
// Export of a buffer's bins as an Arrow IPC, Parquet or CSV file.

#include <cstdint>
#include <string>

#include "common/ByteSpan.h"

namespace halvex::xport {

enum class ExportFormat : int32_t {
  ARROW = 0,
  PARQUET = 1,
  CSV = 2,
};

// Lists the bins of `buffer`, read in place, and writes them to `output_path`; any value other than PARQUET and
// CSV writes an Arrow IPC file. Throws on failure, leaving what `output_path` held before.
void exportHalvex(halvex::core::common::ByteSpan buffer, const std::string& output_path, ExportFormat format);

}  // namespace halvex::xport
