#include "serdes/NodeMemory.h"

#include <algorithm>

#include "serdes/PageMemory.h"

namespace halvex::core::serdes {

namespace {

// The first kSingleBytes of nodes are heap nodes of their own, so a small trie takes no more memory than its
// nodes. Then come heap chunks, doubling from a page up to kHeapChunkBytes, a size the heap hands out again
// without new page faults. Past kHeapBytes in all, chunks come zero-filled from the system and double from a
// large page up to the last size; the last one gives back its unused pages.
constexpr std::size_t kSingleBytes = std::size_t{256} << 10;
constexpr std::size_t kFirstChunkBytes = 4096;
constexpr std::size_t kHeapChunkBytes = std::size_t{32} << 10;
constexpr std::size_t kHeapBytes = std::size_t{2} << 20;
constexpr std::size_t kCachedChunks = kHeapBytes / kHeapChunkBytes;
constexpr std::size_t kLastChunkBytes = std::size_t{64} << 20;
constexpr std::size_t kHeaderBytes = (sizeof(NodeChunk) + kNodeAlign - 1) & ~(kNodeAlign - 1);
constexpr std::size_t kPageBytes = 4096;

// Freed heap chunks kept for the next pools of the thread, as many as one pool takes from the heap: a read
// after a read then reuses memory that is already mapped. Emptied, and closed to further chunks, when the
// thread ends.
class ChunkCache {
 public:
  ~ChunkCache() {
    closed_ = true;
    while (head_) ::operator delete(take(), std::align_val_t{kNodeAlign});
  }
  NodeChunk* take() {
    NodeChunk* chunk = head_;
    if (chunk) {
      head_ = chunk->next;
      --count_;
    }
    return chunk;
  }
  bool keep(NodeChunk* chunk) {
    if (closed_ || count_ == kCachedChunks) return false;
    chunk->next = head_;
    head_ = chunk;
    ++count_;
    return true;
  }

 private:
  NodeChunk* head_ = nullptr;
  std::size_t count_ = 0;
  bool closed_ = false;
};

thread_local ChunkCache chunk_cache;

// What a pool stands on while it makes single heap nodes: no chunk, never zero-filled.
NodeChunk single_nodes{0, 0, false, nullptr};

}  // namespace

void freeNodeChunk(NodeChunk* chunk) noexcept {
  if (chunk->pages)
    freePages(chunk, chunk->bytes);
  else if (chunk->bytes != kHeapChunkBytes || !chunk_cache.keep(chunk))
    ::operator delete(chunk, std::align_val_t{kNodeAlign});
}

void NodePool::release() noexcept {
  if (chunk_ && chunk_ != &single_nodes) {
    if (chunk_->pages) {
      const auto start = reinterpret_cast<std::uintptr_t>(chunk_);
      const std::size_t used = ((reinterpret_cast<std::uintptr_t>(next_) - start) + kPageBytes - 1) & ~(kPageBytes - 1);
      if (used < chunk_->bytes) {
        trimPages(chunk_, chunk_->bytes, used);
        chunk_->bytes = used;
      }
    }
    if (--chunk_->live == 0) freeNodeChunk(chunk_);
  }
  chunk_ = nullptr;
  next_ = end_ = nullptr;
}

void* NodePool::allocateInNewChunk(std::size_t bytes) {
  if (chunked_bytes_ < kSingleBytes) {
    chunk_ = &single_nodes;
    chunked_bytes_ += slotBytes(bytes);
    return allocateHeapNode(bytes);
  }
  const bool pages = chunked_bytes_ >= kHeapBytes;
  const std::size_t wanted = std::max(next_chunk_bytes_, pages ? kLargePageBytes : kFirstChunkBytes);
  const std::size_t needed = (kHeaderBytes + slotBytes(bytes) + kPageBytes - 1) & ~(kPageBytes - 1);
  const std::size_t chunk_bytes = std::max(wanted, needed);
  void* block = nullptr;
  if (pages)
    block = allocatePages(chunk_bytes);
  else if (chunk_bytes == kHeapChunkBytes)
    block = chunk_cache.take();
  if (!block) block = ::operator new(chunk_bytes, std::align_val_t{kNodeAlign});
  release();
  chunk_ = ::new (block) NodeChunk{1, chunk_bytes, pages, nullptr};
  next_ = static_cast<char*>(block) + kHeaderBytes;
  end_ = static_cast<char*>(block) + chunk_bytes;
  chunked_bytes_ += chunk_bytes;
  next_chunk_bytes_ = std::min(chunk_bytes * 2, pages ? kLastChunkBytes : kHeapChunkBytes);
  return allocate(bytes);
}

}  // namespace halvex::core::serdes
