// Parquet writer of the export table.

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
#include "writer/StepStatus.h"

namespace halvex::xport::writer {

using core::exportLogger;


// Works in the order open, write, commit, so an exception before the last step leaves an existing
// target as it was. Null `counts` are accepted: the file then gets no special-value counts.
void saveArrowToParquet(const std::shared_ptr<arrow::Table>& table, std::unique_ptr<SpecialValueCounts> counts,
                        const std::string& path) {
  constexpr const char* kFunc = "halvex::xport::writer::saveArrowToParquet";
  AtomicOutputFile out(path);
  checkOpened(out.open(), HALVEX_LOG_SITE(kFunc), "Failed to open Parquet file for writing",
              "Failed to open Parquet file", path);
  std::shared_ptr<arrow::Schema> schema = table->schema();
  if (counts) {
    auto metadata = std::make_shared<arrow::KeyValueMetadata>();
    for (const auto& [key, value] : specialCountEntries(*counts)) metadata->Append(key, value);
    // WithMetadata replaces the schema's own key-value metadata instead of adding to it, so with
    // counts given only these pairs remain; without counts the table's metadata passes through.
    schema = schema->WithMetadata(metadata);
  } else {
    HALVEX_LOG_WARN(exportLogger(), kFunc, "No special counts provided, skipping metadata.");
  }
  const auto tagged = arrow::Table::Make(schema, table->columns());
  const auto properties = parquet::WriterProperties::Builder().created_by("Veltarine")->build();
  const auto arrowProperties = parquet::ArrowWriterProperties::Builder().store_schema()->build();
  // The chunk size is the most rows a row group may hold: 2500 rows become groups of 1024, 1024
  // and 452.
  const arrow::Status written = parquet::arrow::WriteTable(*tagged, arrow::default_memory_pool(), out.stream(),
                                                           /*chunk_size=*/1024, properties, arrowProperties);
  // Unlike the open and commit steps, a failed write is thrown as a Parquet exception and is not
  // logged here.
  if (!written.ok()) throw parquet::ParquetStatusException(written);
  checkStep(out.commit(), HALVEX_LOG_SITE(kFunc), "Failed to close Parquet file");
}

}  // namespace halvex::xport::writer
