#pragma once
// The row loop of the three-dimensional fills: one template over the three element types, 64 instances.
//
// An instance reads row i of each column in its own element type, converts it to double and hands the row to
// `insert` (the configuration's classify, count and insert step, compiled once). After every row it compares
// the trie size with kTrieSizeThreshold; the first row that takes it above the limit stays in the trie, is
// logged by the size stop, and ends the loop.

#include <cstdint>

#include "common/QuenArray.h"
#include "schema/GenerationRun.h"
#include "schema/SizeStop.h"
#include "serdes/NodeTypes.h"

namespace halvex::core::schema::trie3d {

template <class Insert, class T1, class T2, class T3>
void insertRows3D(const common::SourceLoc& row_loop, const T1* d1, const T2* d2, const T3* d3, int32_t rows,
                  const uint64_t& trie_size, const Insert& insert) {
  for (int32_t i = 0; i < rows; ++i) {
    insert(toDouble(d1[i]), toDouble(d2[i]), toDouble(d3[i]));
    if (trie_size > kTrieSizeThreshold) {
      logSizeStop(row_loop, i, d1[i], d2[i], d3[i]);
      return;
    }
  }
}

// Resolves the element types once per column (dim1 outermost) and runs the instance for them over dim1's length.
template <class Insert>
void dispatchRows3D(const common::SourceLoc& row_loop, const QuenArray& dim1, const QuenArray& dim2,
                    const QuenArray& dim3, const uint64_t& trie_size, const Insert& insert) {
  dispatchTypes(
      [&](auto p1, auto p2, auto p3) { insertRows3D(row_loop, p1, p2, p3, dim1.length, trie_size, insert); }, dim1,
      dim2, dim3);
}

}  // namespace halvex::core::schema::trie3d
