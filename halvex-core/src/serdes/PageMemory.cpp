/*
 * Maps, trims and unmaps blocks of zero-filled memory, through VirtualAlloc on Windows and mmap
 * elsewhere. The two differ in what a trim leaves behind, so a block is freed as a whole
 * reservation on the one and by its remaining size on the other.
 */
#include "serdes/PageMemory.h"

#include <cstdint>
#include <new>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace halvex::core::serdes {

#if defined(_WIN32)

void* allocatePages(std::size_t bytes) {
  void* block = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!block) throw std::bad_alloc();
  return block;
}

void trimPages(void* block, std::size_t bytes, std::size_t keep) noexcept {
  // Decommitting returns the memory but keeps the address range reserved until freePages.
  VirtualFree(static_cast<char*>(block) + keep, bytes - keep, MEM_DECOMMIT);
}

// MEM_RELEASE demands a size of 0 and the block's base address, and it frees the addresses of a
// trimmed tail as well.
void freePages(void* block, std::size_t) noexcept { VirtualFree(block, 0, MEM_RELEASE); }

#else

void* allocatePages(std::size_t bytes) {
  if (bytes < kLargePageBytes) {
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    return block;
  }
  // Map one large page more than asked, then unmap the unaligned head and the tail.
  const std::size_t mapped = bytes + kLargePageBytes;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  // Rounds up to the next 2 MiB boundary: with bytes 0x400000 and start 0x300000, aligned is
  // 0x400000, head is 0x100000, and 0x100000 is left over as the tail.
  const std::uintptr_t aligned = (start + kLargePageBytes - 1) & ~(std::uintptr_t{kLargePageBytes} - 1);
  const std::size_t head = aligned - start;
  if (head) munmap(raw, head);
  if (mapped - head > bytes) munmap(reinterpret_cast<void*>(aligned + bytes), mapped - head - bytes);
  void* block = reinterpret_cast<void*>(aligned);
#if defined(MADV_HUGEPAGE)
  madvise(block, bytes, MADV_HUGEPAGE);  // advice only: without large pages the block still works
#endif
  return block;
}

void trimPages(void* block, std::size_t bytes, std::size_t keep) noexcept {
  munmap(static_cast<char*>(block) + keep, bytes - keep);
}

void freePages(void* block, std::size_t bytes) noexcept { munmap(block, bytes); }

#endif

}  // namespace halvex::core::serdes
