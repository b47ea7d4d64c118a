/*
 * Decodes the 4096 keys, ranks them by value and takes each bin's open bound from its neighbour in
 * that ranking, so the sort must come before the bounds loop. The accessor builds the table on its
 * first call.
 */
#include "grid/KeyEdgeTable.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "common/KeyDecoder.h"

namespace halvex::query::grid {

namespace {

std::unique_ptr<KeyEdgeTable> buildKeyEdgeTable() {
  auto table = std::make_unique<KeyEdgeTable>();
  KeyEdgeTable& t = *table;
  for (int k = 0; k < kKeyCount; ++k) {
    t.value[k] = decodeKey(k, 12);
    t.order[k] = k;
  }
  std::sort(t.order, t.order + kKeyCount, [&t](int32_t a, int32_t b) { return t.value[a] < t.value[b]; });
  constexpr double kInf = std::numeric_limits<double>::infinity();
  for (int p = 0; p < kKeyCount; ++p) {
    const int32_t k = t.order[p];
    const double v = t.value[k];
    // Bins grow away from zero: neighbouring values -2 and -1 give the key of -1 the bin (-2, -1],
    // while 1 and 2 give the key of 1 the bin [1, 2).
    if (v < 0) {
      t.lower[k] = p == 0 ? -kInf : t.value[t.order[p - 1]];
      t.upper[k] = v;
      t.lower_inclusive[k] = false;
      t.upper_inclusive[k] = true;
    } else {
      t.lower[k] = v;
      t.upper[k] = p == kKeyCount - 1 ? kInf : t.value[t.order[p + 1]];
      t.lower_inclusive[k] = true;
      t.upper_inclusive[k] = false;
    }
  }
  return table;
}

}  // namespace

const KeyEdgeTable& keyEdgeTable() {
  static const std::unique_ptr<KeyEdgeTable> table = buildKeyEdgeTable();
  return *table;
}

}  // namespace halvex::query::grid
