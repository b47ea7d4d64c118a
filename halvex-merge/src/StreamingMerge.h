#pragma once
// The one streaming walk behind every per-configuration merge.
//
//   class Merge3DxP : public StreamingMerge<Merge3DxP, Root3DxP> {
//     std::unique_ptr<N> mergeNodes(std::unique_ptr<N>, std::unique_ptr<N>);   // one per level node type
//     // optional progress hooks: afterHeaders, afterRoot, onRootSlot, onCopiedChild, beforeEof, afterPatch
//   };
//
// Both payloads are read in step, depth first in ascending slot order, the order the payload writers use; each
// node is written the moment it is complete and freed. A subtree held by one input is copied record by record;
// under a slot both hold the two nodes are merged by the level's merger and the union of their presence sets is
// walked. Every record is read through InputCursor, so damaged input throws and nothing is returned.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "InputCursor.h"
#include "MergeStrategy.h"
#include "SlotSum.h"
#include "common/Header.h"
#include "serdes/Bits.h"
#include "serdes/NodeRecord.h"
#include "serdes/NodeTypes.h"
#include "serdes/TriePath.h"

namespace halvex::merge {

using ::halvex::core::serdes::kSlotBits;
using ::halvex::core::serdes::kTrieDims;
using ::halvex::core::serdes::pathDepth;
using ::halvex::core::serdes::chainLevels;
using ::halvex::core::serdes::forEachPresent;

// A presence set kept after its node is freed, walked with forEachPresent.
template <std::size_t N>
struct PresenceOf {
  static constexpr bool kHasPresence = true;
  static constexpr std::size_t kWords = PresenceBits<N>::kWords;
  PresenceBits<N> presence;
};

// Levels below a root slot: the whole chain in one dimension, one per regular value in two to four.
template <class RootT>
int depthBelow(std::size_t slot) {
  constexpr int kDims = kTrieDims<RootT>;
  static_assert(kDims > 0, "a public root type");
  if constexpr (kDims == 1)
    return chainLevels<RootT>() - 1;
  else
    return pathDepth<kDims>(static_cast<uint32_t>(slot));
}

// The root merge of every configuration: both root records read, counts summed, presence sets kept for the walk.
template <class RootT>
std::unique_ptr<RootT> mergeRootNodes(InputCursor& in1, InputCursor& in2, PresenceBits<RootT::kSlots>& presence1,
                                      PresenceBits<RootT::kSlots>& presence2) {
  auto root = in1.readNode<RootT>();
  const auto other = in2.readNode<RootT>();
  presence1 = root->presence;
  presence2 = other->presence;
  try {
    sumInto(*root, *other);
  } catch (const SlotOverflow& o) {
    countOverflow("halvex::merge::mergeRootNodes", "root slot " + std::to_string(o.slot), o.sum);
  }
  return root;
}

template <class Derived, class RootT>
class StreamingMerge : public MergeStrategy {
 public:
  std::vector<uint8_t> merge(const std::vector<uint8_t>& buffer1, const std::vector<uint8_t>& buffer2) override {
    const auto header1 = core::common::parseHeader(buffer1);
    const auto header2 = core::common::parseHeader(buffer2);
    InputCursor in1(buffer1, header1.header_length, 1);
    InputCursor in2(buffer2, header2.header_length, 2);

    std::vector<uint8_t> output;
    core::common::writeHeader(mergeHeaders(header1, header2), output);
    const size_t headerSize = output.size();
    self().afterHeaders();

    PresenceBits<RootT::kSlots> presence1{}, presence2{};
    {
      auto root = mergeRootNodes<RootT>(in1, in2, presence1, presence2);
      core::serdes::writeNodeRecord(*root, output);
    }
    self().afterRoot();

    for (std::size_t slot = 0; slot < RootT::kSlots; ++slot) {
      const bool held1 = presence1.test(slot), held2 = presence2.test(slot);
      self().onRootSlot(slot, held1, held2);
      const int depth = depthBelow<RootT>(slot);
      if (depth == 0 || !(held1 || held2)) continue;
      using Level1 = typename RootT::child_type;
      // Path of the level below: the key's top bits in one dimension, empty below a two- to four-dimensional slot.
      const uint64_t path = kTrieDims<RootT> == 1 ? slot : 0;
      if (held1 && held2)
        mergeSubtree<Level1>(in1, in2, {1, depth, slot, path}, output);
      else
        copySubtree<Level1>(held1 ? in1 : in2, 1, depth, output);
    }

    self().beforeEof();
    add_EOF(output);
    core::common::patchHeader(output, output.size() - headerSize);
    self().afterPatch();
    return output;
  }

 protected:
  // Progress hooks; a strategy hides the ones it logs in.
  void afterHeaders() {}
  void afterRoot() {}
  void onRootSlot(std::size_t, bool, bool) {}
  void onCopiedChild(int /*level*/, std::size_t /*slot*/, int /*buffer index*/) {}
  void beforeEof() {}
  void afterPatch() {}

 private:
  Derived& self() { return static_cast<Derived&>(*this); }

  // The node at `level` and, down to `depth`, everything below it, from one input.
  template <class NodeT>
  void copySubtree(InputCursor& in, int level, int depth, std::vector<uint8_t>& output) {
    auto node = in.readNode<NodeT>();
    core::serdes::writeNodeRecord(*node, output);
    if constexpr (NodeT::kHasChildren) {
      if (level < depth) {
        const PresenceOf<NodeT::kSlots> presence{node->presence};
        node.reset();
        forEachPresent(presence, [&](std::size_t i) {
          self().onCopiedChild(level + 1, i, in.index());
          copySubtree<typename NodeT::child_type>(in, level + 1, depth, output);
        });
      }
    }
  }

  // Where a merged node lies: its level (1 = below the root), the levels of its path, the root slot above it
  // and the slot indexes on the way down to it (see slotCounterName).
  struct Place {
    int level;
    int depth;
    std::size_t root_slot;
    uint64_t path;
  };

  // The nodes at `at.level` of both inputs merged, then the union of their slots walked down to `at.depth`.
  template <class NodeT>
  void mergeSubtree(InputCursor& in1, InputCursor& in2, const Place& at, std::vector<uint8_t>& output) {
    auto node1 = in1.readNode<NodeT>();
    auto node2 = in2.readNode<NodeT>();
    if constexpr (NodeT::kHasChildren) {
      const auto presence1 = node1->presence;
      const auto presence2 = node2->presence;
      writeMerged(std::move(node1), std::move(node2), at, output);
      if (at.level < at.depth) {
        PresenceOf<NodeT::kSlots> either;
        for (std::size_t w = 0; w < NodeT::kWords; ++w)
          either.presence.words[w] = presence1.words[w] | presence2.words[w];
        using Child = typename NodeT::child_type;
        forEachPresent(either, [&](std::size_t i) {
          const bool held1 = presence1.test(i), held2 = presence2.test(i);
          if (held1 && held2)
            mergeSubtree<Child>(in1, in2, {at.level + 1, at.depth, at.root_slot, (at.path << kSlotBits<NodeT>) | i},
                                output);
          else
            copySubtree<Child>(held1 ? in1 : in2, at.level + 1, at.depth, output);
        });
      }
    } else {
      writeMerged(std::move(node1), std::move(node2), at, output);
    }
  }

  template <class NodeT>
  void writeMerged(std::unique_ptr<NodeT> node1, std::unique_ptr<NodeT> node2, const Place& at,
                   std::vector<uint8_t>& output) {
    std::unique_ptr<NodeT> merged;
    try {
      merged = self().mergeNodes(std::move(node1), std::move(node2));
    } catch (const SlotOverflow& o) {
      countOverflow("halvex::merge::StreamingMerge::writeMerged",
                    slotCounterName(kTrieDims<RootT>, at.level, at.depth, at.root_slot,
                                    (at.path << kSlotBits<NodeT>) | o.slot, o.slot),
                    o.sum);
    }
    core::serdes::writeNodeRecord(*merged, output);
  }
};

}  // namespace halvex::merge
