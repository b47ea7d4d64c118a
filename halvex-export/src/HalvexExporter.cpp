/*
 * Turns a buffer into an export file in one pass: the bins are listed, built into an Arrow table
 * of their dimension and handed to the writer of the chosen format. No exception is caught here,
 * so a failing step skips the success line and reaches the caller.
 */
#include "HalvexExporter.h"

#include <memory>
#include <stdexcept>
#include <type_traits>
#include <variant>
#include <vector>

#include "bin-boundary/BinBoundary.h"
#include "common/Logger.h"
#include "core/ArrowTableBuilder.h"
#include "core/ExportLogger.h"
#include "writer/ArrowWriter.h"

namespace halvex::xport {

using query::bin_boundary::BinBoundary;
using query::bin_boundary::BinBoundaryResult;

namespace {

// Function name of the log lines.
constexpr const char* kExport = "halvex::xport::exportHalvex";

std::shared_ptr<arrow::Table> tableOf(const query::bin_boundary::BinVariant& bins) {
  // std::visit would throw std::bad_variant_access on such a variant; testing first gives a logged
  // runtime_error instead.
  if (bins.valueless_by_exception()) {
    HALVEX_LOG_THROW(core::exportLogger(), kExport, std::runtime_error, "Unknown BinBoundary variant type");
  }
  return std::visit(
      [](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::vector<core::Bin1D>>) return core::binsToTable1D(v);
        else if constexpr (std::is_same_v<V, std::vector<core::Bin2D>>) return core::binsToTable2D(v);
        else if constexpr (std::is_same_v<V, std::vector<core::Bin3D>>) return core::binsToTable3D(v);
        else return core::binsToTable4D(v);
      },
      bins);
}

}  // namespace

void exportHalvex(halvex::core::common::ByteSpan buffer, const std::string& output_path, ExportFormat format) {
  BinBoundary listing(buffer);
  const BinBoundaryResult result = listing.generateBinBoundaries();
  const auto bins = result.cloneBins();
  // Not const, because the Parquet and CSV branches move it into the writer; only one branch runs,
  // so it is moved at most once.
  auto counts = result.cloneSpecialValueCounts();
  const auto table = tableOf(*bins);
  switch (format) {
    case ExportFormat::PARQUET: writer::saveArrowToParquet(table, std::move(counts), output_path); break;
    case ExportFormat::CSV: writer::saveArrowToCSV(table, std::move(counts), output_path); break;
    // The IPC writer takes no counts, so this format leaves them out.
    default: writer::saveArrowToFile(table, output_path); break;
  }
  HALVEX_LOG_INFO(core::exportLogger(), kExport, "Exported successfully to: {}", output_path);
}

}  // namespace halvex::xport
