#pragma once
// Bins of a listing to an Arrow table: "<letter>-min" and "<letter>-max" float64 columns per dimension, then a
// uint32 "counts" column; one row per bin in listing order. Field readers are pointers to the record's members.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bin-boundary/BinRecords.h"

namespace arrow {
class Status;
class Table;
}  // namespace arrow

namespace halvex::xport::core {

using query::bin_boundary::Bin1D;
using query::bin_boundary::Bin2D;
using query::bin_boundary::Bin3D;
using query::bin_boundary::Bin4D;

template <class Bin, std::size_t N>
using BoundReaders = std::array<double Bin::*, N>;

std::shared_ptr<arrow::Table> arrowTableBuilder(const std::vector<Bin1D>& bins, uint32_t Bin1D::*count,
                                                const BoundReaders<Bin1D, 1>& mins,
                                                const BoundReaders<Bin1D, 1>& maxs);
std::shared_ptr<arrow::Table> arrowTableBuilder(const std::vector<Bin2D>& bins, uint32_t Bin2D::*count,
                                                const BoundReaders<Bin2D, 2>& mins,
                                                const BoundReaders<Bin2D, 2>& maxs);
std::shared_ptr<arrow::Table> arrowTableBuilder(const std::vector<Bin3D>& bins, uint32_t Bin3D::*count,
                                                const BoundReaders<Bin3D, 3>& mins,
                                                const BoundReaders<Bin3D, 3>& maxs);
std::shared_ptr<arrow::Table> arrowTableBuilder(const std::vector<Bin4D>& bins, uint32_t Bin4D::*count,
                                                const BoundReaders<Bin4D, 4>& mins,
                                                const BoundReaders<Bin4D, 4>& maxs);

// The builder with the record's own field readers, one per alternative of the listing.
std::shared_ptr<arrow::Table> binsToTable1D(const std::vector<Bin1D>& bins);
std::shared_ptr<arrow::Table> binsToTable2D(const std::vector<Bin2D>& bins);
std::shared_ptr<arrow::Table> binsToTable3D(const std::vector<Bin3D>& bins);
std::shared_ptr<arrow::Table> binsToTable4D(const std::vector<Bin4D>& bins);

// Throws std::runtime_error "<step>: <status text>" when the status is not OK.
void checkArrowStatus(const arrow::Status& status, const std::string& step);

}  // namespace halvex::xport::core
