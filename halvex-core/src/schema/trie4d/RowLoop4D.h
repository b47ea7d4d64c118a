#pragma once
// The four-dimensional fill frame: length test, root, one element-type dispatch per column and the row loop,
// shared by every four-dimensional configuration.
//
//   struct Row {
//     using Root = RootNode4D<...>;
//     static void insert(const Fill4D<Root>& fill, double x1, double x2, double x3, double x4);  // out of line
//   };
//   auto root = fill4D<Row>(dim1, dim2, dim3, dim4, trieSize, counts, default_mode,
//                         HALVEX_LOG_SITE("row loop name"));
//
// The row loop is one template over the four element types (256 instances). An instance only loads and
// converts the elements of a row and hands them to Row::insert, which classifies, codes, counts and inserts
// them, compiled once; the size test follows every row, and the size stop is logged out of line.

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "common/QuenArray.h"
#include "common/SpecialValueCounts.h"
#include "schema/GenerationRun.h"
#include "schema/SizeStop.h"
#include "schema/trie4d/Nodes4D.h"
#include "serdes/NodeTypes.h"

namespace halvex::core::schema::trie4d {

// What every row of one fill shares.
template <class Root>
struct Fill4D {
  Root* root;
  uint64_t* trie_size;
  const std::unique_ptr<SpecialValueCounts>* counts;
  bool default_mode;
};

// The first row whose insert takes the trie size above kTrieSizeThreshold is kept, logged, and ends the loop.
template <class Row, class T1, class T2, class T3, class T4>
void insertRows4D(const Fill4D<typename Row::Root>& fill, const common::SourceLoc& row_loop, const T1* p1,
                  const T2* p2, const T3* p3, const T4* p4, int32_t rows) {
  const uint64_t& trie_size = *fill.trie_size;
  for (int32_t i = 0; i < rows; ++i) {
    Row::insert(fill, toDouble(p1[i]), toDouble(p2[i]), toDouble(p3[i]), toDouble(p4[i]));
    if (trie_size > kTrieSizeThreshold) {
      logSizeStop(row_loop, i, p1[i], p2[i], p3[i], p4[i]);
      return;
    }
  }
}

// Equal lengths (std::invalid_argument before anything exists), the root and its weight, then the row loop of
// the four element types (dim1 visited first; std::runtime_error for an unknown type, the root then freed).
template <class Row>
std::unique_ptr<typename Row::Root> fill4D(const QuenArray& dim1, const QuenArray& dim2, const QuenArray& dim3,
                                           const QuenArray& dim4, uint64_t& trieSize,
                                           std::unique_ptr<SpecialValueCounts>& counts, bool default_mode,
                                           const common::SourceLoc& row_loop) {
  using Root = typename Row::Root;
  if (dim1.length != dim2.length || dim1.length != dim3.length || dim1.length != dim4.length)
    throw std::invalid_argument("Dimensions must be of equal length");
  auto root = makeRootNode4D<typename Root::child_type>();
  trieSize += Root::kWeight;
  const Fill4D<Root> fill{root.get(), &trieSize, &counts, default_mode};
  const int32_t rows = dim1.length;
  dispatchTypes(
      [&fill, &row_loop, rows](auto p1, auto p2, auto p3, auto p4) {
        insertRows4D<Row>(fill, row_loop, p1, p2, p3, p4, rows);
      },
      dim1, dim2, dim3, dim4);
  return root;
}

}  // namespace halvex::core::schema::trie4d
