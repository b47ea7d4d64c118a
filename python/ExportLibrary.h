#pragma once
// The export component, a shared library installed beside the module (pyhalvex.libs/). It is opened on the first
// export, after pyarrow and pyarrow.parquet have put the Arrow and Parquet libraries into the process wherever
// they are installed; the module itself needs neither.

#include <string>

#include "common/ByteSpan.h"
#include "HalvexExporter.h"

namespace halvex::python {

// Exports the bytes (read in place, not copied) through the library, opening it first when needed.
// RuntimeError when pyarrow cannot be imported or the library cannot be opened; the export's own failures are
// raised as before.
void exportThroughLibrary(core::common::ByteSpan buffer, const std::string& output_path, xport::ExportFormat format);

}  // namespace halvex::python
