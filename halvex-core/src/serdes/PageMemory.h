#pragma once
// Zero-filled memory straight from the operating system, for large blocks that are written sparsely: pages
// are only made resident where they are touched. Blocks of kLargePageBytes and more are aligned to it and,
// where the system offers it, backed by large pages.

#include <cstddef>

namespace halvex::core::serdes {

inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

// `bytes` (a multiple of 4096) of zero-filled memory; throws std::bad_alloc when the system has none.
void* allocatePages(std::size_t bytes);
// Gives back the pages of a block of allocatePages past its first `keep` bytes (a multiple of 4096); the
// block is then freed with `keep` as its size.
void trimPages(void* block, std::size_t bytes, std::size_t keep) noexcept;
// Gives back a block of allocatePages with the same size.
void freePages(void* block, std::size_t bytes) noexcept;

}  // namespace halvex::core::serdes
