#pragma once
// Grid request and result records: axis specs, partitions, resolved axes and decoded cell coordinates.

#include <cstdint>
#include <vector>

namespace halvex::query::grid {

// How an axis's finite range is divided into steps; any value other than Multiplicative acts as Linear.
enum class GridScaling : int32_t { Linear = 0, Multiplicative = 1 };

enum class IntervalKind : int32_t { Finite = 0, NegInf = 1, PosInf = 2 };

// One axis of a request. min = -inf / max = +inf start / end at the data extent and add an infinity partition.
struct GridAxisSpec {
  double min = 0.0;
  double max = 0.0;
  uint32_t steps = 0;  // largest number of interior partitions
  GridScaling scaling = GridScaling::Linear;

  GridAxisSpec() = default;
  GridAxisSpec(double min_, double max_, uint32_t steps_, GridScaling scaling_ = GridScaling::Linear)
      : min(min_), max(max_), steps(steps_), scaling(scaling_) {}
};

// One partition of one axis.
struct GridInterval {
  IntervalKind kind = IntervalKind::Finite;
  double lower = 0.0;
  double upper = 0.0;
  bool lower_inclusive = false;
  bool upper_inclusive = false;
  bool is_edge = false;  // a single bin reaching beyond the resolved range on one side
};

// A partition while its axis is resolved: first and last sorted key positions of its bins (-1 when it has none).
struct GridIntervalRun {
  GridInterval interval;
  int32_t first_pos = -1;
  int32_t last_pos = -1;
};

// Data extent of one dimension.
struct AxisExtent {
  double min;
  double max;
  bool has_value;
};

inline constexpr int kKeyCount = 4096;  // 12-bit per-dimension keys

// A resolved axis.
struct AxisPartition {
  std::vector<GridInterval> intervals;
  int32_t key_partition[kKeyCount];  // partition index of each key's bin, -1 for none
  int32_t neg_inf_index = -1;
  int32_t pos_inf_index = -1;
  int32_t zero_index = -1;
};

// Coordinate kinds of a decoded cell: the IntervalKind numbering, with zero added.
inline constexpr int32_t kCoordFinite = 0;
inline constexpr int32_t kCoordNegInf = 1;
inline constexpr int32_t kCoordPosInf = 2;
inline constexpr int32_t kCoordZero = 3;

// One dimension of a trie cell.
struct CellCoordinate {
  int32_t kind = kCoordFinite;
  uint16_t key = 0;  // 12-bit key, finite coordinates only
  double value = 0.0;
};

}  // namespace halvex::query::grid
