/*
 * Copies bin records into Arrow columns, one builder per bound and one for the counts. The
 * binsToTable functions supply member pointers, the arrowTableBuilder overloads fix the record
 * type and dimension, and one template does the work: reserve, append row by row, then finish the
 * builders into a table. A failing Arrow status ends the build with a std::runtime_error, so no
 * partial table is returned.
 */
#include "core/ArrowTableBuilder.h"

#include <stdexcept>

#include <arrow/array/builder_primitive.h>
#include <arrow/status.h>
#include <arrow/table.h>
#include <arrow/type.h>

#include "common/Logger.h"
#include "core/ExportLogger.h"

namespace halvex::xport::core {

namespace {

// Indexed by dimension, so a bin of more than four dimensions would need another letter here.
constexpr char kLetters[] = {'x', 'y', 'z', 'w'};

// Index d in both arrays is the same dimension, in the order of kLetters.
template <class Bin, std::size_t N>
struct BinColumns {
  std::array<arrow::DoubleBuilder, N> mins;
  std::array<arrow::DoubleBuilder, N> maxs;
  arrow::UInt32Builder counts;
};

// One bin: every lower bound, then every upper bound, then the count.
template <class Bin, std::size_t N>
void appendBinBounds(BinColumns<Bin, N>& columns, const Bin& bin, uint32_t Bin::*count,
                     const BoundReaders<Bin, N>& mins, const BoundReaders<Bin, N>& maxs) {
  // The index binds before `.*`, so mins[d] picks the member pointer that is then read from the
  // bin. Each call appends one value to every builder, which keeps the columns equally long.
  for (std::size_t d = 0; d < N; ++d) checkArrowStatus(columns.mins[d].Append(bin.*mins[d]), "Append min");
  for (std::size_t d = 0; d < N; ++d) checkArrowStatus(columns.maxs[d].Append(bin.*maxs[d]), "Append max");
  checkArrowStatus(columns.counts.Append(bin.*count), "Append count");
}

// `name` serves the error text only; the column gets its name from the field in the schema. Finish
// also resets the builder, so it is called once per column.
std::shared_ptr<arrow::Array> finish(arrow::ArrayBuilder& builder, const std::string& name) {
  std::shared_ptr<arrow::Array> array;
  const arrow::Status status = builder.Finish(&array);
  if (!status.ok()) {
    HALVEX_LOG_THROW(exportLogger(), "halvex::xport::core::arrowTableBuilder", std::runtime_error,
                     "Failed to build {}: {}", name, status.ToString());
  }
  return array;
}

// For Bin2D the columns come out as x-min, x-max, y-min, y-max, counts. With no bins the table
// still has its full schema, with zero rows.
template <class Bin, std::size_t N>
std::shared_ptr<arrow::Table> buildTable(const std::vector<Bin>& bins, uint32_t Bin::*count,
                                         const BoundReaders<Bin, N>& mins, const BoundReaders<Bin, N>& maxs) {
  BinColumns<Bin, N> columns;
  const auto n = static_cast<int64_t>(bins.size());
  // Room for all rows is taken up front, so the appends don't have to regrow the buffers.
  for (std::size_t d = 0; d < N; ++d) {
    checkArrowStatus(columns.mins[d].Reserve(n), "Reserve mins");
    checkArrowStatus(columns.maxs[d].Reserve(n), "Reserve maxs");
  }
  checkArrowStatus(columns.counts.Reserve(n), "Reserve counts");
  for (const Bin& bin : bins) appendBinBounds(columns, bin, count, mins, maxs);

  arrow::FieldVector fields;
  arrow::ArrayVector arrays;
  // Arrays and fields are pushed in the same order because the table pairs them by position; a
  // change to one list needs the same change to the other.
  for (std::size_t d = 0; d < N; ++d) {
    const std::string letter(1, kLetters[d]);
    arrays.push_back(finish(columns.mins[d], letter + "-min"));
    arrays.push_back(finish(columns.maxs[d], letter + "-max"));
    fields.push_back(arrow::field(letter + "-min", arrow::float64()));
    fields.push_back(arrow::field(letter + "-max", arrow::float64()));
  }
  arrays.push_back(finish(columns.counts, "counts"));
  fields.push_back(arrow::field("counts", arrow::uint32()));
  // No row count is passed, so Arrow takes it from the first column.
  return arrow::Table::Make(arrow::schema(std::move(fields)), std::move(arrays));
}

}  // namespace

// Throws without logging, unlike finish(), which logs its failure as well.
void checkArrowStatus(const arrow::Status& status, const std::string& step) {
  if (!status.ok()) throw std::runtime_error(step + ": " + status.ToString());
}

// Plain overloads rather than the template itself: a braced list of member pointers has no type to
// deduce from, and here the parameter type supplies it.
std::shared_ptr<arrow::Table> arrowTableBuilder(const std::vector<Bin1D>& bins, uint32_t Bin1D::*count,
                                                const BoundReaders<Bin1D, 1>& mins,
                                                const BoundReaders<Bin1D, 1>& maxs) {
  return buildTable(bins, count, mins, maxs);
}
std::shared_ptr<arrow::Table> arrowTableBuilder(const std::vector<Bin2D>& bins, uint32_t Bin2D::*count,
                                                const BoundReaders<Bin2D, 2>& mins,
                                                const BoundReaders<Bin2D, 2>& maxs) {
  return buildTable(bins, count, mins, maxs);
}
std::shared_ptr<arrow::Table> arrowTableBuilder(const std::vector<Bin3D>& bins, uint32_t Bin3D::*count,
                                                const BoundReaders<Bin3D, 3>& mins,
                                                const BoundReaders<Bin3D, 3>& maxs) {
  return buildTable(bins, count, mins, maxs);
}
std::shared_ptr<arrow::Table> arrowTableBuilder(const std::vector<Bin4D>& bins, uint32_t Bin4D::*count,
                                                const BoundReaders<Bin4D, 4>& mins,
                                                const BoundReaders<Bin4D, 4>& maxs) {
  return buildTable(bins, count, mins, maxs);
}

// The order of the member pointers decides which letter a bound gets. A list that is too short
// still compiles and leaves a null member pointer at the end, so its length must be checked by
// hand.
std::shared_ptr<arrow::Table> binsToTable1D(const std::vector<Bin1D>& bins) {
  return arrowTableBuilder(bins, &Bin1D::count, {&Bin1D::x_min}, {&Bin1D::x_max});
}
std::shared_ptr<arrow::Table> binsToTable2D(const std::vector<Bin2D>& bins) {
  return arrowTableBuilder(bins, &Bin2D::count, {&Bin2D::x_min, &Bin2D::y_min}, {&Bin2D::x_max, &Bin2D::y_max});
}
std::shared_ptr<arrow::Table> binsToTable3D(const std::vector<Bin3D>& bins) {
  return arrowTableBuilder(bins, &Bin3D::count, {&Bin3D::x_min, &Bin3D::y_min, &Bin3D::z_min},
                           {&Bin3D::x_max, &Bin3D::y_max, &Bin3D::z_max});
}
std::shared_ptr<arrow::Table> binsToTable4D(const std::vector<Bin4D>& bins) {
  return arrowTableBuilder(bins, &Bin4D::count, {&Bin4D::x_min, &Bin4D::y_min, &Bin4D::z_min, &Bin4D::w_min},
                           {&Bin4D::x_max, &Bin4D::y_max, &Bin4D::z_max, &Bin4D::w_max});
}

}  // namespace halvex::xport::core
