// Parquet writer of the export table.

#include <stdexcept>

#include <arrow/table.h>
#include <arrow/util/key_value_metadata.h>
#include <parquet/arrow/writer.h>
#include <parquet/exception.h>
#include <parquet/properties.h>

#include "common/Logger.h"
#include "core/ExportLogger.h"
#include "writer/ArrowWriter.h"
#include "writer/AtomicOutputFile.h"
#include "writer/SpecialCountEntries.h"

namespace halvex::xport::writer {

using core::exportLogger;

// Function name of the log lines.
constexpr const char* kSaveParquet = "halvex::xport::writer::saveArrowToParquet";

void saveArrowToParquet(const std::shared_ptr<arrow::Table>& table, std::unique_ptr<SpecialValueCounts> counts,
                        const std::string& path) {
  AtomicOutputFile out(path);
  if (const arrow::Status st = out.open(); !st.ok()) {
    HALVEX_LOG_ERROR(exportLogger(), kSaveParquet, "Failed to open Parquet file for writing: {}",
                     st.ToString());
    throw std::runtime_error("Failed to open Parquet file: " + halvex::core::io::printablePath(path));
  }
  std::shared_ptr<arrow::Schema> schema = table->schema();
  if (counts) {
    auto metadata = std::make_shared<arrow::KeyValueMetadata>();
    for (const auto& [key, value] : specialCountEntries(*counts)) metadata->Append(key, value);
    schema = schema->WithMetadata(metadata);
  } else {
    HALVEX_LOG_WARN(exportLogger(), kSaveParquet, "No special counts provided, skipping metadata.");
  }
  const auto tagged = arrow::Table::Make(schema, table->columns());
  const auto properties = parquet::WriterProperties::Builder().created_by("Veltarine")->build();
  const auto arrowProperties = parquet::ArrowWriterProperties::Builder().store_schema()->build();
  const arrow::Status written = parquet::arrow::WriteTable(*tagged, arrow::default_memory_pool(), out.stream(),
                                                           /*chunk_size=*/1024, properties, arrowProperties);
  if (!written.ok()) throw parquet::ParquetStatusException(written);
  if (const arrow::Status st = out.commit(); !st.ok()) {
    HALVEX_LOG_ERROR(exportLogger(), kSaveParquet, "Failed to close Parquet file: {}", st.ToString());
    throw std::runtime_error("Failed to close Parquet file: " + st.ToString());
  }
}

}  // namespace halvex::xport::writer
