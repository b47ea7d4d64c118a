#pragma once
// BoundingBox: rows of a 2DxP or 3DxP buffer inside an axis-aligned box, counted over whole bins.
//
//   BoundingBox q(buffer);
//   auto [inner, outer] = q.getCounts({min_x, max_x, min_y, max_y});   // (box, count) pairs
//
// The box becomes one range of Histogram positions per dimension (the bins whose edge lies inside it); the
// inner pair counts the cells of those ranges and boxes the non-empty ones, the outer pair counts a range one
// bin wider. Only rows whose values are all regular are ever counted.

#include <cstdint>
#include <memory>
#include <vector>

#include "bounding-box/BoundingBoxTypes.h"
#include "histogram/Histogram.h"
#include "io/HalvexReader.h"
#include "serdes/NodeTypes.h"

namespace halvex::query::bounding_box {

class BoundingBox {
 public:
  // Reads the buffer (the reader's exceptions pass through) and builds the Histogram of its key width.
  explicit BoundingBox(std::vector<uint8_t> buffer);

  // std::runtime_error for a missing table or trie or a buffer other than 2DxP (3DxP).
  BoxCounts2D getCounts(const BoundingBoxCoordinate2D& box) const;
  BoxCounts3D getCounts3D(const BoundingBoxCoordinate3D& box) const;

  // The passes behind getCounts / getCounts3D: they walk the stored cells of the trie.
  BoxCounts2D countBox2D(const BoundingBoxCoordinate2D& box) const;
  BoxCounts3D countBox3D(const BoundingBoxCoordinate3D& box) const;

  // The same passes, looking every cell of the index ranges up from the root; a reference for small ranges.
  BoxCounts2D countBox2DPerCell(const BoundingBoxCoordinate2D& box) const;
  BoxCounts3D countBox3DPerCell(const BoundingBoxCoordinate3D& box) const;

  void toBinIndices2D(const BoundingBoxCoordinate2D& box, BoundingBoxBinIndices2D& out) const;
  void toBinIndices3D(const BoundingBoxCoordinate3D& box, BoundingBoxBinIndices3D& out) const;
  // 2-D: unmatched sides one position out; 3-D: every side one position out unless at the first or last one.
  void widenBinIndices2D(const BoundingBoxBinIndices2D& inner, BoundingBoxBinIndices2D& out) const;
  void widenBinIndices3D(const BoundingBoxBinIndices3D& inner, BoundingBoxBinIndices3D& out) const;

  const meta::Histogram* histogram() const { return histogram_.get(); }

 private:
  template <int D, class Source>
  auto countBox(const double (&lo)[D], const double (&hi)[D], Source source) const;

  int32_t dims_ = 0;
  int32_t bit_length_ = 0;
  std::unique_ptr<meta::Histogram> histogram_;
  core::io::HalvexType trie_;
  std::vector<uint32_t> position_of_key_;  // inverse of the table order (12-bit tables)
};

// Count of one cell: 0 once a presence bit on the path is clear, else the count at the deepest node reached
// (a present slot without a child gives that slot's count). "Node is null." for a null root,
// std::out_of_range for a slot outside the root.
uint32_t lookupCount2DxP(const Root2DxP* root, uint64_t key, uint32_t slot);
uint32_t lookupCount3DxP(const Root3DxP* root, uint64_t key, uint32_t slot);

}  // namespace halvex::query::bounding_box
