// Arrow IPC, Parquet and CSV writers.

#include "writer/ArrowWriter.h"

#include <arrow/csv/options.h>
#include <arrow/csv/writer.h>
#include <arrow/ipc/writer.h>
#include <arrow/table.h>
#include <arrow/util/key_value_metadata.h>
#include <parquet/arrow/writer.h>
#include <parquet/exception.h>
#include <parquet/properties.h>

#include "common/Logger.h"
#include "core/ExportLogger.h"
#include "writer/AtomicOutputFile.h"
#include "writer/SpecialCountEntries.h"
#include "writer/StepStatus.h"

namespace halvex::xport::writer {

using core::exportLogger;


// Nothing reaches the target before out.commit(), so the steps must run in this order: open,
// write, close the writer, commit.
void saveArrowToFile(const std::shared_ptr<arrow::Table>& table, const std::string& path) {
  constexpr const char* kFunc = "halvex::xport::writer::saveArrowToFile";
  AtomicOutputFile out(path);
  checkOpened(out.open(), HALVEX_LOG_SITE(kFunc), "Failed to open Arrow file for writing", "Failed to open Arrow file",
              path);
  auto writer = arrow::ipc::MakeFileWriter(out.stream(), table->schema(), arrow::ipc::IpcWriteOptions::Defaults());
  // The writer comes wrapped in a Result, whose status has to be checked before the next line
  // dereferences it.
  checkStep(writer.status(), HALVEX_LOG_SITE(kFunc), "Failed to create Arrow file writer");
  checkStep((*writer)->WriteTable(*table), HALVEX_LOG_SITE(kFunc), "Failed to write Arrow file");
  // Closing the writer puts the IPC footer into the stream, so it has to come before commit()
  // closes that stream. After a failed close the commit is skipped, and either failure is reported
  // with the same text.
  arrow::Status st = (*writer)->Close();
  if (st.ok()) st = out.commit();
  checkStep(st, HALVEX_LOG_SITE(kFunc), "Failed to close Arrow file");
}

void saveArrowToParquet(const std::shared_ptr<arrow::Table>& table, std::unique_ptr<SpecialValueCounts> counts,
                        const std::string& path) {
  constexpr const char* kFunc = "halvex::xport::writer::saveArrowToParquet";
  AtomicOutputFile out(path);
  checkOpened(out.open(), HALVEX_LOG_SITE(kFunc), "Failed to open Parquet file for writing",
              "Failed to open Parquet file", path);
  std::shared_ptr<arrow::Schema> schema = table->schema();
  if (counts) {
    auto metadata = std::make_shared<arrow::KeyValueMetadata>();
    // Append does not look for an existing key, so entries keep their order and a repeated key
    // would be stored twice.
    for (const auto& [key, value] : specialCountEntries(*counts)) metadata->Append(key, value);
    // Arrow schemas are immutable: this makes a new one and leaves the caller's table as it was.
    schema = schema->WithMetadata(metadata);
  } else {
    HALVEX_LOG_WARN(exportLogger(), kFunc, "No special counts provided, skipping metadata.");
  }
  // Only the schema differs; the columns are shared with the input table, not copied.
  const auto tagged = arrow::Table::Make(schema, table->columns());
  const auto properties = parquet::WriterProperties::Builder().created_by("Veltarine")->build();
  // Stores the Arrow schema in the file too, so Arrow readers can restore the exact column types.
  const auto arrowProperties = parquet::ArrowWriterProperties::Builder().store_schema()->build();
  // The chunk size is the largest number of rows in a row group: 2500 bins give groups of 1024,
  // 1024 and 452 rows.
  const arrow::Status written = parquet::arrow::WriteTable(*tagged, arrow::default_memory_pool(), out.stream(),
                                                           /*chunk_size=*/1024, properties, arrowProperties);
  // This failure is thrown as Parquet's own exception type, without passing through checkStep.
  if (!written.ok()) throw parquet::ParquetStatusException(written);
  checkStep(out.commit(), HALVEX_LOG_SITE(kFunc), "Failed to close Parquet file");
}

void saveArrowToCSV(const std::shared_ptr<arrow::Table>& table, std::unique_ptr<SpecialValueCounts> counts,
                    const std::string& path) {
  constexpr const char* kFunc = "halvex::xport::writer::saveArrowToCSV";
  AtomicOutputFile out(path);
  checkOpened(out.open(), HALVEX_LOG_SITE(kFunc), "Failed to open CSV file for writing", "Failed to open CSV file",
              path);
  // The preamble goes into the stream before the table, so a reader must skip the "#" lines to
  // reach the column names. A label L with value 5 becomes the line "# L: 5", and a bare "#"
  // closes the block.
  if (counts) {
    std::string preamble = "# Special Value Counts\n";
    for (const auto& [label, value] : specialCountEntries(*counts)) preamble += "# " + label + ": " + value + "\n";
    preamble += "#\n";
    checkStep(out.stream()->Write(preamble.data(), static_cast<int64_t>(preamble.size())), HALVEX_LOG_SITE(kFunc),
              "Failed to write CSV header metadata", "Failed to write CSV metadata");
  } else {
    HALVEX_LOG_WARN(exportLogger(), kFunc, "No special counts provided, skipping CSV metadata.");
  }
  auto options = arrow::csv::WriteOptions::Defaults();
  options.include_header = true;
  checkStep(arrow::csv::WriteCSV(*table, options, out.stream().get()), HALVEX_LOG_SITE(kFunc), "Failed to write CSV");
  // Runs only after preamble and table are both written, since this is the step that replaces the
  // target.
  checkStep(out.commit(), HALVEX_LOG_SITE(kFunc), "Failed to close CSV file");
  HALVEX_LOG_INFO(exportLogger(), kFunc, "Successfully wrote CSV to: {}", path);
}

}  // namespace halvex::xport::writer
