/*
 * Declares the 1DxT strategy, whose CRTP base reaches the leaf merger through the single private
 * mergeNodes overload.
 */
#pragma once
// 1DxT merge: 256-slot root, one TrieNode13Level1 leaf per present slot.

#include <cstddef>
#include <memory>

#include "StreamingMerge.h"

namespace halvex::merge::dim1 {

class Merge1DxT : public StreamingMerge<Merge1DxT, TrieNode13> {
 public:

  std::unique_ptr<TrieNode13Level1> mergeTrieNode13Level1(std::unique_ptr<TrieNode13Level1> node1,
                                                          std::unique_ptr<TrieNode13Level1> node2);

 private:
  // Without this the base could not call the private forwarder or the hooks.
  friend class StreamingMerge<Merge1DxT, TrieNode13>;
  // Hides inherited mergeNodes overloads, so only TrieNode13Level1 pairs are accepted through this
  // class.
  std::unique_ptr<TrieNode13Level1> mergeNodes(std::unique_ptr<TrieNode13Level1> a,
                                               std::unique_ptr<TrieNode13Level1> b) {
    return mergeTrieNode13Level1(std::move(a), std::move(b));
  }
  void afterHeaders();
  void afterRoot();
  void afterPatch();
};

}  // namespace halvex::merge::dim1
