#pragma once
// Lists every bin that a serialized buffer marks present, with its bounds per dimension and its count, by
// walking the payload in place (no trie is built). Accepts 1DxT, 1DxF, 1DxP, 2DxP, 3DxP and 4DxP.
//
//   BinBoundary listing(std::move(buffer));              // parses the header, prints two header lines
//   BinBoundary listing(ByteSpan(buffer));               // the same over bytes it reads in place
//   BinBoundaryResult result = listing.generateBinBoundaries();

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "bin-boundary/BinRecords.h"
#include "common/ByteSpan.h"
#include "common/Header.h"
#include "common/SpecialValueCounts.h"

namespace halvex::query::bin_boundary {

struct BinBoundaryResult {
  std::unique_ptr<SpecialValueCounts> special_counts;
  BinVariant bins;

  std::unique_ptr<BinVariant> cloneBins() const;
  std::unique_ptr<SpecialValueCounts> cloneSpecialValueCounts() const;
};

class BinBoundary {
 public:
  // Throws the header parser's std::runtime_error; an empty buffer is only logged here.
  explicit BinBoundary(std::vector<uint8_t> buffer);
  // The same without a copy: the bytes must stay valid and unchanged while the object lives.
  explicit BinBoundary(core::common::ByteSpan buffer);

  // One call per object. Throws std::runtime_error for an empty buffer, a refused configuration and a payload
  // the reader refuses (nothing is listed then).
  BinBoundaryResult generateBinBoundaries();

  std::vector<Bin1D> buildBinBoundaries1DxT();
  std::vector<Bin1D> buildBinBoundaries1DxF();
  std::vector<Bin1D> buildBinBoundaries1DxP();
  std::vector<Bin2D> buildBinBoundaries2DxP();
  std::vector<Bin3D> buildBinBoundaries3DxP();
  std::vector<Bin4D> buildBinBoundaries4DxP();

 private:
  void readHeader();

  std::unique_ptr<SpecialValueCounts> special_counts_;
  std::unique_ptr<core::common::HalvexHeader> header_;
  uint64_t cursor_ = 0;
  // Empty when the bytes are the caller's; a move keeps its storage, so buffer_ stays valid.
  std::vector<uint8_t> owned_;
  core::common::ByteSpan buffer_;
};

// decodeKey of every key of `width` bits, sorted ascending, duplicates kept.
std::vector<double> buildValueTable(int32_t width);

// Bounds of the bin whose edge nearest zero is `value`: [value, next) from zero up, (previous, value] below.
std::pair<double, double> lookupBin(double value, const std::vector<double>& table);

}  // namespace halvex::query::bin_boundary
