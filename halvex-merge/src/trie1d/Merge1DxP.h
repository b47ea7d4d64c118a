/*
 * Declares the strategy for merging two 1DxP tries, built on a CRTP base that knows the concrete
 * class and root type at compile time. Node pairs are routed by overload: the static type passed
 * to mergeNodes selects the public merger for that level.
 */
#pragma once
// 1DxP merge: 256-slot root, TrieNode20Level1 nodes of 64 slots, TrieNode20Level2 leaves of 64 counts.

#include <cstddef>
#include <memory>

#include "StreamingMerge.h"

namespace halvex::merge::dim1 {

class Merge1DxP : public StreamingMerge<Merge1DxP, TrieNode20> {
 public:

  std::unique_ptr<TrieNode20Level1> mergeTrieNode20_Level1(std::unique_ptr<TrieNode20Level1> node1,
                                                           std::unique_ptr<TrieNode20Level1> node2);
  std::unique_ptr<TrieNode20Level2> mergeTrieNode20_Level2(std::unique_ptr<TrieNode20Level2> node1,
                                                           std::unique_ptr<TrieNode20Level2> node2);

 private:
  // The mergeNodes overloads and the hooks are private, so the base needs this to reach them.
  friend class StreamingMerge<Merge1DxP, TrieNode20>;
  // Declaring mergeNodes here hides overloads of that name from the base classes, so a new node
  // type needs its own forwarder.
  std::unique_ptr<TrieNode20Level1> mergeNodes(std::unique_ptr<TrieNode20Level1> a,
                                               std::unique_ptr<TrieNode20Level1> b) {
    return mergeTrieNode20_Level1(std::move(a), std::move(b));
  }
  std::unique_ptr<TrieNode20Level2> mergeNodes(std::unique_ptr<TrieNode20Level2> a,
                                               std::unique_ptr<TrieNode20Level2> b) {
    return mergeTrieNode20_Level2(std::move(a), std::move(b));
  }
  void afterHeaders();
  void onCopiedChild(int level, std::size_t slot, int buffer);
  void afterPatch();
};

}  // namespace halvex::merge::dim1
