#pragma once
// Table positions paired with their trie counts, and the value-ordered walks of the one-dimensional queries.
//
// A position i is the bin [edge(i), edge(i+1)) of key keyAt(i), negative keys included; the last upper bound is
// +infinity. The zero classes, counted only in the header, sit between the negative and the non-negative edges.

#include <cstdint>

#include "shared/KeyCount.h"
#include "common/Header.h"
#include "histogram/Histogram.h"

namespace halvex::query::shared {

struct Bin {
  uint64_t position;
  double lower;
  double upper;
  uint32_t count;
  uint64_t key;
};

template <class Root>
class KeyedBins {
 public:
  KeyedBins(const Root& root, const meta::Histogram& table) : root_(root), table_(table) {}

  uint64_t size() const { return table_.binCount(); }
  double lower(uint64_t i) const { return table_.lowerEdge(i); }
  Bin at(uint64_t i) const {
    const uint64_t key = table_.keyAt(i);
    return {i, table_.lowerEdge(i), table_.upperEdge(i), keyCount(root_, key), key};
  }

 private:
  const Root& root_;
  const meta::Histogram& table_;
};

// Ascending: `zeros` runs once, before the first position whose lower edge is zero or above (-0.0 included), or
// after the last position when there is none; `visit` sees every position with a count. Either returns true to
// stop, and the walk then returns true.
template <class Bins, class Zeros, class Visit>
bool walkUp(const Bins& bins, Zeros&& zeros, Visit&& visit) {
  bool zerosDone = false;
  for (uint64_t i = 0; i < bins.size(); ++i) {
    if (!zerosDone && bins.lower(i) >= 0.0) {
      zerosDone = true;
      if (zeros()) return true;
    }
    const Bin bin = bins.at(i);
    if (bin.count != 0 && visit(bin)) return true;
  }
  return !zerosDone && zeros();
}

// Descending: `zeros` runs once, before the first position whose lower edge is below zero (-0.0 is not), or
// after position 0 when there is none.
template <class Bins, class Zeros, class Visit>
bool walkDown(const Bins& bins, Zeros&& zeros, Visit&& visit) {
  bool zerosDone = false;
  for (uint64_t i = bins.size(); i-- > 0;) {
    if (!zerosDone && bins.lower(i) < 0.0) {
      zerosDone = true;
      if (zeros()) return true;
    }
    const Bin bin = bins.at(i);
    if (bin.count != 0 && visit(bin)) return true;
  }
  return !zerosDone && zeros();
}

// Sum of the leaf counts that the walks visit plus the four infinite and zero counts of the header, without
// wrapping. On a buffer the generators wrote it equals the root's slot counts; on a damaged one the root may
// disagree with its leaves, and a total from the root would put answers outside [0, 1] or outside the bins.
template <class Root>
uint64_t binTotal(const Root& root, const core::common::HalvexHeader& header) {
  return leafTotal(root) + header.neg_inf_count + header.pos_inf_count + header.pos_zero_count +
         header.neg_zero_count;
}

}  // namespace halvex::query::shared
