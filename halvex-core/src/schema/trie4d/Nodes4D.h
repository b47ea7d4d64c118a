#pragma once
// Node operations of the four-dimensional tries: the 4096-slot root and the reset of a 4DxP level-3 node.

#include <memory>

#include "schema/detail/NodeOps.h"
#include "serdes/NodeTypes.h"

using ::halvex::core::serdes::makeZeroNode;

// A zero-filled RootNode4D (no slot present, every count 0, every child empty). The trie size is the caller's:
// it adds RootNode4D::kWeight (49664). Child: Node1024_h3 (4DxP), Node256_h3 (4DxF), Node256_4DxPc (4DxPc).
template <class Child = Node1024_h3>
inline std::unique_ptr<RootNode4D<Child>> makeRootNode4D() {
  return makeZeroNode<RootNode4D<Child>>();
}

// `holder` takes `node` (null frees what it holds); the node it held before is then freed with its leaves.
// Handing in the node the holder already holds changes nothing.
inline void resetNode1024(std::unique_ptr<Node1024_h1>& holder, Node1024_h1* node) {
  if (holder.get() != node) holder.reset(node);
}
