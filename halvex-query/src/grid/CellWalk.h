#pragma once
// The cell walk of the Precise two- to four-dimensional tries: every stored cell (root slot, the slots along its
// path, the count at the deepest node) with its per-dimension coordinates.
//
// One walk over the depth (forEachBin) serves 2DxP, 3DxP and 4DxP: below a root slot with r regular dimensions it
// descends r levels through present slots with children. Cells with a count of 0 and root slots with a NaN
// dimension are skipped.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "shared/KeyCodes.h"
#include "grid/GridTypes.h"
#include "grid/KeyEdgeTable.h"
#include "grid/RootSlotTable.h"
#include "io/HalvexReader.h"
#include "io/VisitTrie.h"
#include "serdes/NodeTypes.h"
#include "serdes/TriePath.h"

namespace halvex::query::grid {

using ::halvex::core::serdes::forEachBin;

using shared::Codes;
using shared::splitKey;
using CellCoordinates = std::array<CellCoordinate, 4>;

// One coordinate per dimension: regular dimensions take the codes in order, special ones their infinity or zero.
inline CellCoordinates decodeCell(int32_t dims, const RootSlotInfo& info, const Codes& codes,
                                  const KeyEdgeTable& table) {
  CellCoordinates out{};
  std::size_t next = 0;
  for (int32_t d = 0; d < dims; ++d) {
    CellCoordinate& c = out[static_cast<std::size_t>(d)];
    if (!info.is_special[d]) {
      const auto key = static_cast<uint16_t>((info.prefix[d] << 10) | (codes[next++] & 0x3FF));
      c = {kCoordFinite, key, table.value[key]};
    } else if (info.value_type[d] == 1) {
      c = {kCoordPosInf, 0, std::numeric_limits<double>::infinity()};
    } else if (info.value_type[d] == 2) {
      c = {kCoordNegInf, 0, -std::numeric_limits<double>::infinity()};
    } else {
      c = {kCoordZero, 0, 0.0};
    }
  }
  return out;
}

// action(const RootSlotInfo&, uint64_t key, int32_t r, uint32_t count) for every stored cell under `root` with a
// non-zero count and no NaN dimension; key holds the r level slots from the top.
template <class Root, class Action>
void walkCells(const Root& root, int32_t dims, Action&& action) {
  forEachBin(root, [&](uint32_t slot, uint64_t key, uint32_t count) {
    if (count == 0) return;
    const RootSlotInfo& info = rootSlotTable(dims, slot);
    if (info.has_nan) return;
    action(info, key, dims - info.special_count, count);
  });
}

// f(const CellCoordinates&, uint32_t count) for every stored cell of a 2DxP, 3DxP or 4DxP trie of `dims`
// dimensions; another configuration or a null root has no cells.
template <class F>
void forEachCell(int32_t dims, const core::io::HalvexType& trie, const KeyEdgeTable& table, F&& f) {
  core::io::visitTrie(trie, [&](auto row, const auto& root) {
    using Row = decltype(row);
    if constexpr (Row::kDims > 1 && std::is_same_v<typename Row::Codec, core::registry::PreciseCodec>) {
      if (dims != Row::kDims) return;
      walkCells(root, dims, [&](const RootSlotInfo& info, uint64_t key, int32_t r, uint32_t count) {
        f(decodeCell(dims, info, splitKey(key, r), table), count);
      });
    }
  });
}

}  // namespace halvex::query::grid
