#pragma once
// Bin records of a listing: lower bounds in dimension order, then upper bounds, then the count.

#include <cstdint>
#include <variant>
#include <vector>

namespace halvex::query::bin_boundary {

struct Bin1D {
  double x_min, x_max;
  uint32_t count;
};

struct Bin2D {
  double x_min, y_min;
  double x_max, y_max;
  uint32_t count;
};

struct Bin3D {
  double x_min, y_min, z_min;
  double x_max, y_max, z_max;
  uint32_t count;
};

struct Bin4D {
  double x_min, y_min, z_min, w_min;
  double x_max, y_max, z_max, w_max;
  uint32_t count;
};

// One alternative per dimension count, in dimension order.
using BinVariant = std::variant<std::vector<Bin1D>, std::vector<Bin2D>, std::vector<Bin3D>, std::vector<Bin4D>>;

}  // namespace halvex::query::bin_boundary
