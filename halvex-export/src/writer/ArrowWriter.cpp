// Arrow IPC and CSV writers.

#include "writer/ArrowWriter.h"

#include <stdexcept>

#include <arrow/csv/options.h>
#include <arrow/csv/writer.h>
#include <arrow/ipc/writer.h>
#include <arrow/table.h>

#include "common/Logger.h"
#include "core/ExportLogger.h"
#include "writer/AtomicOutputFile.h"
#include "writer/SpecialCountEntries.h"

namespace halvex::xport::writer {

using core::exportLogger;

// Function names of the log lines.
constexpr const char* kSaveArrow = "halvex::xport::writer::saveArrowToFile";
constexpr const char* kSaveCsv = "halvex::xport::writer::saveArrowToCSV";

void saveArrowToFile(const std::shared_ptr<arrow::Table>& table, const std::string& path) {
  AtomicOutputFile out(path);
  if (const arrow::Status st = out.open(); !st.ok()) {
    HALVEX_LOG_ERROR(exportLogger(), kSaveArrow, "Failed to open Arrow file for writing: {}", st.ToString());
    throw std::runtime_error("Failed to open Arrow file: " + halvex::core::io::printablePath(path));
  }
  auto writer = arrow::ipc::MakeFileWriter(out.stream(), table->schema(), arrow::ipc::IpcWriteOptions::Defaults());
  if (!writer.ok()) {
    HALVEX_LOG_ERROR(exportLogger(), kSaveArrow, "Failed to create Arrow file writer: {}",
                     writer.status().ToString());
    throw std::runtime_error("Failed to create Arrow file writer: " + writer.status().ToString());
  }
  if (const arrow::Status st = (*writer)->WriteTable(*table); !st.ok()) {
    HALVEX_LOG_ERROR(exportLogger(), kSaveArrow, "Failed to write Arrow file: {}", st.ToString());
    throw std::runtime_error("Failed to write Arrow file: " + st.ToString());
  }
  arrow::Status st = (*writer)->Close();
  if (st.ok()) st = out.commit();
  if (!st.ok()) {
    HALVEX_LOG_ERROR(exportLogger(), kSaveArrow, "Failed to close Arrow file: {}", st.ToString());
    throw std::runtime_error("Failed to close Arrow file: " + st.ToString());
  }
}

void saveArrowToCSV(const std::shared_ptr<arrow::Table>& table, std::unique_ptr<SpecialValueCounts> counts,
                    const std::string& path) {
  AtomicOutputFile out(path);
  if (const arrow::Status st = out.open(); !st.ok()) {
    HALVEX_LOG_ERROR(exportLogger(), kSaveCsv, "Failed to open CSV file for writing: {}", st.ToString());
    throw std::runtime_error("Failed to open CSV file: " + halvex::core::io::printablePath(path));
  }
  if (counts) {
    std::string preamble = "# Special Value Counts\n";
    for (const auto& [label, value] : specialCountEntries(*counts)) preamble += "# " + label + ": " + value + "\n";
    preamble += "#\n";
    if (const arrow::Status st = out.stream()->Write(preamble.data(), static_cast<int64_t>(preamble.size()));
        !st.ok()) {
      HALVEX_LOG_ERROR(exportLogger(), kSaveCsv, "Failed to write CSV header metadata: {}", st.ToString());
      throw std::runtime_error("Failed to write CSV metadata: " + st.ToString());
    }
  } else {
    HALVEX_LOG_WARN(exportLogger(), kSaveCsv, "No special counts provided, skipping CSV metadata.");
  }
  auto options = arrow::csv::WriteOptions::Defaults();
  options.include_header = true;
  if (const arrow::Status st = arrow::csv::WriteCSV(*table, options, out.stream().get()); !st.ok()) {
    HALVEX_LOG_ERROR(exportLogger(), kSaveCsv, "Failed to write CSV: {}", st.ToString());
    throw std::runtime_error("Failed to write CSV: " + st.ToString());
  }
  if (const arrow::Status st = out.commit(); !st.ok()) {
    HALVEX_LOG_ERROR(exportLogger(), kSaveCsv, "Failed to close CSV file: {}", st.ToString());
    throw std::runtime_error("Failed to close CSV file: " + st.ToString());
  }
  HALVEX_LOG_INFO(exportLogger(), kSaveCsv, "Successfully wrote CSV to: {}", path);
}

}  // namespace halvex::xport::writer
