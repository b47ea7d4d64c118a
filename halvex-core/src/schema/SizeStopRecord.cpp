/*
 * Holds the latest size stop in a thread-local optional, which takeSizeStop empties as it reads.
 */
#include "schema/SizeStopRecord.h"

namespace halvex::core::schema {

namespace {
thread_local std::optional<int64_t> rows_kept;
}  // namespace

void clearSizeStop() noexcept { rows_kept.reset(); }

// Widening before the addition keeps an index of INT32_MAX from overflowing.
void noteSizeStop(int32_t index) noexcept { rows_kept = static_cast<int64_t>(index) + 1; }

std::optional<int64_t> takeSizeStop() noexcept {
  const std::optional<int64_t> kept = rows_kept;
  rows_kept.reset();
  return kept;
}

}  // namespace halvex::core::schema
