#pragma once
// Memory of trie nodes. A node stands alone in the heap (what generators make) or is one of many in a chunk of
// a NodePool (what a payload read makes): a pool bumps nodes into chunks in the order it makes them, and a chunk
// goes back when its last node is freed, so nodes are still freed one by one and subtrees may move between
// tries. Every node type routes its operator new and delete here.
//
// A pooled node sits at an address that is 8 modulo 16, right behind the pointer to its chunk; a heap node is
// allocated 16-aligned. That tells them apart on delete.
//
//   NodePool pool;
//   std::unique_ptr<Leaf1024> leaf = pool.make<Leaf1024>();   // default-initialized: child pointers null
//   pool.zeroFilled();                                        // true: presence and counts are zero as well

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace halvex::core::serdes {

inline constexpr std::size_t kNodeAlign = 16;

struct NodeChunk {
  std::size_t live;   // nodes in the chunk not yet freed, plus one while its pool still fills it
  std::size_t bytes;  // the whole chunk, this header included
  bool pages;         // zero-filled pages from the system rather than heap memory
  NodeChunk* next;    // next freed chunk while it waits for reuse
};

void freeNodeChunk(NodeChunk* chunk) noexcept;

inline void* allocateHeapNode(std::size_t bytes) { return ::operator new(bytes, std::align_val_t{kNodeAlign}); }

inline void freeNode(void* node) noexcept {
  if (!node) return;
  if ((reinterpret_cast<std::uintptr_t>(node) & (kNodeAlign - 1)) == 0) {
    ::operator delete(node, std::align_val_t{kNodeAlign});
    return;
  }
  // A pooled node: its chunk pointer sits just before it (computed as an address, since the compiler cannot see
  // that a heap node, with the alignment tested above, never reaches here).
  NodeChunk* chunk;
  const std::uintptr_t header = reinterpret_cast<std::uintptr_t>(node) - sizeof chunk;
  std::memcpy(&chunk, reinterpret_cast<const void*>(header), sizeof chunk);
  if (--chunk->live == 0) freeNodeChunk(chunk);
}

// Frees the leaves under `children` (a node type without destructor): those of one chunk are counted off
// together, without touching their memory.
template <class Leaf>
void freeLeaves(std::unique_ptr<Leaf>* children, std::size_t n) noexcept {
  static_assert(std::is_trivially_destructible_v<Leaf>, "leaves are freed without running a destructor");
  NodeChunk* chunk = nullptr;
  const char* chunk_end = nullptr;
  std::size_t freed = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char* leaf = reinterpret_cast<const char*>(children[i].release());
    if (!leaf) continue;
    if (chunk && leaf > reinterpret_cast<const char*>(chunk) && leaf < chunk_end) {
      ++freed;
      continue;
    }
    if ((reinterpret_cast<std::uintptr_t>(leaf) & (kNodeAlign - 1)) == 0) {
      ::operator delete(const_cast<char*>(leaf), std::align_val_t{kNodeAlign});
      continue;
    }
    if (chunk && (chunk->live -= freed) == 0) freeNodeChunk(chunk);
    std::memcpy(&chunk, leaf - sizeof chunk, sizeof chunk);
    chunk_end = reinterpret_cast<const char*>(chunk) + chunk->bytes;
    freed = 1;
  }
  if (chunk && (chunk->live -= freed) == 0) freeNodeChunk(chunk);
}

class NodePool {
 public:
  NodePool() = default;
  NodePool(const NodePool&) = delete;
  NodePool& operator=(const NodePool&) = delete;
  ~NodePool() { release(); }

  // A node of type NodeT whose child pointers are null; its presence words and counts are zero when
  // zeroFilled() says so right after, and unset otherwise.
  template <class NodeT>
  std::unique_ptr<NodeT> make() {
    return std::unique_ptr<NodeT>(::new (allocate(sizeof(NodeT))) NodeT);
  }

  // Whether the chunk of the node made last is zero-filled memory.
  bool zeroFilled() const { return chunk_->pages; }

 private:
  // A slot is 16-aligned: the chunk pointer, then the node.
  static constexpr std::size_t slotBytes(std::size_t bytes) {
    return (sizeof(NodeChunk*) + bytes + kNodeAlign - 1) & ~(kNodeAlign - 1);
  }
  void* allocate(std::size_t bytes) {
    if (static_cast<std::size_t>(end_ - next_) < slotBytes(bytes)) return allocateInNewChunk(bytes);
    std::memcpy(next_, &chunk_, sizeof chunk_);
    ++chunk_->live;
    char* const node = next_ + sizeof(NodeChunk*);
    next_ += slotBytes(bytes);
    return node;
  }
  void* allocateInNewChunk(std::size_t bytes);
  void release() noexcept;

  NodeChunk* chunk_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
  std::size_t chunked_bytes_ = 0;     // all chunks so far
  std::size_t next_chunk_bytes_ = 0;  // the next chunk of pages
};

}  // namespace halvex::core::serdes
