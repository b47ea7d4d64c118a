// The walks of the bin listing, one template over a configuration's row: the row's root type fixes the node
// chain (slot counts per level), its ConfigParams the key width that the bounds are decoded at.

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "bin-boundary/BinBoundary.h"
#include "bin-boundary/BinWalk.h"
#include "shared/KeyCodes.h"
#include "common/KeyDecoder.h"
#include "registry/ConfigTable.h"
#include "serdes/PayloadCursor.h"
#include "serdes/TriePath.h"

using ::halvex::core::serdes::kSlotBits;
using ::halvex::core::serdes::chainLevels;

namespace halvex::query::bin_boundary {

namespace {

using core::registry::ConfigRow;

using core::serdes::NodeRecordView;
using core::serdes::PayloadCursor;
using core::serdes::PayloadError;

// Reads node records through the payload cursor and refuses what the reader refuses (PayloadCursor.h): a
// payload that ends inside a record, holds a malformed one or lacks a required end marker. A listing never stops
// half way (the caller would export what it has as if it were the whole buffer).
class PayloadWalk {
 public:
  PayloadWalk(core::common::ByteSpan buffer, uint64_t& cursor)
      : cursor_(cursor), reader_(buffer, static_cast<std::size_t>(cursor)) {}
  ~PayloadWalk() { cursor_ = reader_.position(); }
  PayloadWalk(const PayloadWalk&) = delete;
  PayloadWalk& operator=(const PayloadWalk&) = delete;

  // A record without present slots holds no bin; a present slot has a count above 0.
  template <std::size_t N>
  void readNode(NodeRecordView<N>& node) {
    if (core::serdes::isFatal(reader_.readRecord(node))) refuse();
  }

  // After the root's subtree.
  void finish(int dims) {
    if (core::serdes::endMarkerRequired(dims) && reader_.readEndMarker() != PayloadError::kNone) refuse();
  }

 private:
  [[noreturn]] void refuse() const {
    throw std::runtime_error("Damaged payload: " + core::serdes::payloadFaultText(reader_.fault()));
  }

  uint64_t& cursor_;
  PayloadCursor reader_;
};

// The value table of a key width, built on first use and kept (the 20-bit one takes a million decodes and a
// sort, which every listing would otherwise repeat).
template <int Width>
const std::vector<double>& valueTable() {
  static const std::vector<double> table = buildValueTable(Width);
  return table;
}

// The `levels` levels from a node of type NodeT, depth first: emit(key, count) for every present slot of a
// path's last node, the key being the slot indexes of the path concatenated from the top.
template <class NodeT, class Emit>
void walkLevels(PayloadWalk& walk, int levels, uint64_t prefix, Emit& emit) {
  NodeRecordView<NodeT::kSlots> node;
  walk.readNode(node);
  for (std::size_t s = 0; s < NodeT::kSlots; ++s) {
    if (!node.present(s)) continue;
    const uint64_t key = (prefix << kSlotBits<NodeT>) | s;
    if (levels <= 1) {
      emit(key, node.counts[s]);
    } else if constexpr (NodeT::kHasChildren) {
      walkLevels<typename NodeT::child_type>(walk, levels - 1, key, emit);
    }
  }
}

template <class Row>
std::vector<BinOf<Row::kDims>> listPayload(core::common::ByteSpan buffer, uint64_t& cursor) {
  using Root = typename Row::Root;
  constexpr int kWidth = Row::kParams.bit_length;
  const std::vector<double>& table = valueTable<kWidth>();
  std::vector<BinOf<Row::kDims>> out;
  PayloadWalk walk(buffer, cursor);

  if constexpr (Row::kDims == 1) {
    // The whole key runs from the root down the chain; special values are never in the payload.
    auto emit = [&](uint64_t key, uint32_t count) {
      const auto b = lookupBin(decodeKey(static_cast<int>(key), kWidth), table);
      out.push_back(Bin1D{b.first, b.second, count});
    };
    walkLevels<Root>(walk, chainLevels<Root>(), 0, emit);
  } else {
    constexpr int N = Row::kDims;
    // The root slot holds the classes; below it one level per regular dimension.
    NodeRecordView<Root::kSlots> root;
    walk.readNode(root);
    for (std::size_t s = 0; s < Root::kSlots; ++s) {
      if (!root.present(s)) continue;
      const DecodedTLE slot = decodeTLE(static_cast<uint32_t>(s), N);
      const int r = N - slot.special_count;
      auto emit = [&](uint64_t path, uint32_t count) {
        const auto codes = shared::splitKey(path, r);
        std::array<double, N> lo{}, hi{};
        std::size_t k = 0;
        for (std::size_t d = 0; d < static_cast<std::size_t>(N); ++d) {
          const DimensionInfo& dim = slot.dims[d];
          const auto b = dim.is_special
                             ? specialBounds(dim.value_type)
                             : lookupBin(decodeKey(static_cast<int>((dim.prefix << 10) | codes[k++]), kWidth), table);
          lo[d] = b.first;
          hi[d] = b.second;
        }
        out.push_back(makeBin(lo, hi, count));
      };
      if (r == 0) {
        emit(0, root.counts[s]);
      } else {
        walkLevels<typename Root::child_type>(walk, r, 0, emit);
      }
    }
  }
  walk.finish(Row::kDims);
  return out;
}

}  // namespace

bool listBins(core::common::ConfigWire wire, core::common::ByteSpan buffer, uint64_t& cursor, BinVariant& bins) {
  bool listed = false;
  core::registry::visitConfig(wire, [&](auto row) {
    using Row = decltype(row);
    if constexpr (kListable<Row>) {
      bins = listPayload<Row>(buffer, cursor);
      listed = true;
    }
  });
  return listed;
}

std::vector<Bin1D> BinBoundary::buildBinBoundaries1DxT() { return listPayload<ConfigRow<0x00>>(buffer_, cursor_); }
std::vector<Bin1D> BinBoundary::buildBinBoundaries1DxF() { return listPayload<ConfigRow<0x01>>(buffer_, cursor_); }
std::vector<Bin1D> BinBoundary::buildBinBoundaries1DxP() { return listPayload<ConfigRow<0x02>>(buffer_, cursor_); }
std::vector<Bin2D> BinBoundary::buildBinBoundaries2DxP() { return listPayload<ConfigRow<0x11>>(buffer_, cursor_); }
std::vector<Bin3D> BinBoundary::buildBinBoundaries3DxP() { return listPayload<ConfigRow<0x21>>(buffer_, cursor_); }
std::vector<Bin4D> BinBoundary::buildBinBoundaries4DxP() { return listPayload<ConfigRow<0x31>>(buffer_, cursor_); }

}  // namespace halvex::query::bin_boundary
