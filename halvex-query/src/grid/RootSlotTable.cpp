/*
 * Runs decodeTLE over every root slot ahead of time, so that a lookup is a plain vector index. The
 * lookup picks its table by dimension count, and each table is a function-local static, built only
 * when that count is first asked for.
 */
#include "grid/RootSlotTable.h"

#include <stdexcept>
#include <vector>

#include "common/KeyDecoder.h"

namespace halvex::query::grid {

namespace {

std::vector<RootSlotInfo> buildRootSlotTable(int32_t dims) {
  // Each dimension takes 3 bits of the slot: 2 dimensions give 64 slots, 3 give 512 and 4 give
  // 4096.
  const uint32_t slots = 1u << (3 * dims);
  std::vector<RootSlotInfo> table(slots);
  for (uint32_t s = 0; s < slots; ++s) {
    const DecodedTLE decoded = decodeTLE(s, static_cast<uint32_t>(dims));
    // Value-initialised, so the entries of dimensions at or above dims stay false and 0.
    RootSlotInfo info{};
    for (int32_t d = 0; d < dims; ++d) {
      const DimensionInfo& di = decoded.dims[static_cast<std::size_t>(d)];
      info.is_special[d] = di.is_special;
      info.value_type[d] = static_cast<uint32_t>(di.value_type);
      info.prefix[d] = di.prefix;
      if (di.is_special && di.value_type == TLEValueType::NaN) info.has_nan = true;
    }
    info.special_count = decoded.special_count;
    table[s] = info;
  }
  return table;
}

}  // namespace

const RootSlotInfo& rootSlotTable(int32_t dims, uint32_t slot) {
  switch (dims) {
    case 2: {
      static const std::vector<RootSlotInfo> table = buildRootSlotTable(2);
      // A slot of 64 or more throws std::out_of_range.
      return table.at(slot);
    }
    case 3: {
      static const std::vector<RootSlotInfo> table = buildRootSlotTable(3);
      return table.at(slot);
    }
    case 4: {
      static const std::vector<RootSlotInfo> table = buildRootSlotTable(4);
      return table.at(slot);
    }
    default:
      throw std::invalid_argument("rootSlotTable: dims must be 2, 3 or 4");
  }
}

}  // namespace halvex::query::grid
