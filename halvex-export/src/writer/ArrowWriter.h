#pragma once
// Writers of an export table: Arrow IPC file, Parquet file (special counts as key-value metadata) and CSV file
// (special counts as "#" lines before the table). Each writes a temporary file beside the target and renames it
// over the target once written and closed; a failure leaves the target as it was.

#include <memory>
#include <string>

#include "common/SpecialValueCounts.h"

namespace arrow {
class Table;
}  // namespace arrow

namespace halvex::xport::writer {

void saveArrowToFile(const std::shared_ptr<arrow::Table>& table, const std::string& path);
// `counts` may be empty: the schema then carries no metadata.
void saveArrowToParquet(const std::shared_ptr<arrow::Table>& table, std::unique_ptr<SpecialValueCounts> counts,
                        const std::string& path);
// `counts` may be empty: the preamble is then left out.
void saveArrowToCSV(const std::shared_ptr<arrow::Table>& table, std::unique_ptr<SpecialValueCounts> counts,
                    const std::string& path);

}  // namespace halvex::xport::writer
