#pragma once
// The size stop of the last generation run on this thread, for a caller that reports it after the run (the
// Python generate functions turn it into a warning).
//
//   clearSizeStop();
//   auto buffer = generate_3DxP(x, y, z, true);
//   if (auto kept = takeSizeStop()) ...   // rows the run kept before it stopped
//
// One record per thread: a run fills on its caller's thread, so a caller reads only the stop of its own run,
// whatever other threads generate meanwhile. Set by the stop path alone; the row loops never touch it.

#include <cstdint>
#include <optional>

#include "common/Compiler.h"

namespace halvex::core::schema {

// Forgets any earlier stop on this thread.
void clearSizeStop() noexcept;

// Notes that the run stopped after the row at `index` (so index + 1 rows were kept).
HALVEX_COLD void noteSizeStop(int32_t index) noexcept;

// The rows kept by the run that stopped last on this thread since the last clear, or nothing; clears the record.
std::optional<int64_t> takeSizeStop() noexcept;

}  // namespace halvex::core::schema
