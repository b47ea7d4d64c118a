/*
 * Plain records that carry a box query in and its results out. A coordinate box holds values and
 * serves both as query and as answer, while an index box holds Histogram positions and one byte of
 * match flags. The flags come after the indices: the constructors leave them clear, the setters
 * only add bits, and the readers test them singly or all together.
 */
#pragma once
// Records of the bounding-box query: boxes in values and boxes in Histogram positions with match flags.

#include <cstdint>
#include <utility>

namespace halvex::query::bounding_box {

// In a query, a minimum of -infinity or a maximum of +infinity leaves that side open. An inner
// result without rows has every minimum at +infinity and every maximum at -infinity, so callers
// must expect min above max.
struct BoundingBoxCoordinate2D {
  double min_x = 0.0, max_x = 0.0, min_y = 0.0, max_y = 0.0;

  BoundingBoxCoordinate2D() = default;
  BoundingBoxCoordinate2D(double min_x_, double max_x_, double min_y_, double max_y_)
      : min_x(min_x_), max_x(max_x_), min_y(min_y_), max_y(max_y_) {}
};

struct BoundingBoxCoordinate3D {
  double min_x = 0.0, max_x = 0.0, min_y = 0.0, max_y = 0.0, min_z = 0.0, max_z = 0.0;

  BoundingBoxCoordinate3D() = default;
  BoundingBoxCoordinate3D(double min_x_, double max_x_, double min_y_, double max_y_, double min_z_, double max_z_)
      : min_x(min_x_), max_x(max_x_), min_y(min_y_), max_y(max_y_), min_z(min_z_), max_z(max_z_) {}
};

// Match flags: bit 2d is dimension d's minimum, bit 2d + 1 its maximum (x, y, z).
inline constexpr uint8_t kXMinMatch = 0x01;
inline constexpr uint8_t kXMaxMatch = 0x02;
inline constexpr uint8_t kYMinMatch = 0x04;
inline constexpr uint8_t kYMaxMatch = 0x08;
inline constexpr uint8_t kZMinMatch = 0x10;
inline constexpr uint8_t kZMaxMatch = 0x20;

// Index 4294967295 stands for -1 (an upper index below every position).
struct BoundingBoxBinIndices2D {
  // No setter clears a bit, so a record is reused by assigning a new one, which starts at 0.
  uint8_t flags = 0;
  uint32_t min_x = 0, max_x = 0, min_y = 0, max_y = 0;

  BoundingBoxBinIndices2D() = default;
  BoundingBoxBinIndices2D(uint32_t min_x_, uint32_t max_x_, uint32_t min_y_, uint32_t max_y_)
      : min_x(min_x_), max_x(max_x_), min_y(min_y_), max_y(max_y_) {}

  void x_min_match_flag() { flags |= kXMinMatch; }
  void x_max_match_flag() { flags |= kXMaxMatch; }
  void y_min_match_flag() { flags |= kYMinMatch; }
  void y_max_match_flag() { flags |= kYMaxMatch; }
  bool is_x_min_match() const { return (flags & kXMinMatch) != 0; }
  bool is_x_max_match() const { return (flags & kXMaxMatch) != 0; }
  bool is_y_min_match() const { return (flags & kYMinMatch) != 0; }
  bool is_y_max_match() const { return (flags & kYMaxMatch) != 0; }
  // All four bits must be set: 0x0B has both x sides and the y maximum but lacks 0x04, so it is no
  // perfect match.
  bool is_perfect_match() const { return (flags & 0x0F) == 0x0F; }
};

// Uses the same bits for x and y as the 2-D record and adds two for z.
struct BoundingBoxBinIndices3D {
  uint8_t flags = 0;
  uint32_t min_x = 0, max_x = 0, min_y = 0, max_y = 0, min_z = 0, max_z = 0;

  BoundingBoxBinIndices3D() = default;
  BoundingBoxBinIndices3D(uint32_t min_x_, uint32_t max_x_, uint32_t min_y_, uint32_t max_y_, uint32_t min_z_,
                          uint32_t max_z_)
      : min_x(min_x_), max_x(max_x_), min_y(min_y_), max_y(max_y_), min_z(min_z_), max_z(max_z_) {}

  void x_min_match_flag() { flags |= kXMinMatch; }
  void x_max_match_flag() { flags |= kXMaxMatch; }
  void y_min_match_flag() { flags |= kYMinMatch; }
  void y_max_match_flag() { flags |= kYMaxMatch; }
  void z_min_match_flag() { flags |= kZMinMatch; }
  void z_max_match_flag() { flags |= kZMaxMatch; }
  bool is_x_min_match() const { return (flags & kXMinMatch) != 0; }
  bool is_x_max_match() const { return (flags & kXMaxMatch) != 0; }
  bool is_y_min_match() const { return (flags & kYMinMatch) != 0; }
  bool is_y_max_match() const { return (flags & kYMaxMatch) != 0; }
  bool is_z_min_match() const { return (flags & kZMinMatch) != 0; }
  bool is_z_max_match() const { return (flags & kZMaxMatch) != 0; }
  // Needs the z bits too: 0x0F, a perfect match in two dimensions, fails here.
  bool is_perfect_match() const { return (flags & 0x3F) == 0x3F; }
};

// ((inner box, inner count), (outer box, outer count)); a count is the 64-bit sum of the cells' 32-bit counts.
using BoxCounts2D = std::pair<std::pair<BoundingBoxCoordinate2D, uint64_t>, std::pair<BoundingBoxCoordinate2D, uint64_t>>;
using BoxCounts3D = std::pair<std::pair<BoundingBoxCoordinate3D, uint64_t>, std::pair<BoundingBoxCoordinate3D, uint64_t>>;

}  // namespace halvex::query::bounding_box
