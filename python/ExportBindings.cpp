// ExportFormat and export_tree (from bytes or from a buffer file).

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "Bytes.h"
#include "ExportLibrary.h"
#include "HalvexExporter.h"
#include "InputFile.h"
#include "Registrars.h"

namespace halvex::python {

namespace {

using xport::ExportFormat;

// The whole input file, closed again before any output is opened (so an export onto its own input path reads
// the complete source first).
std::vector<uint8_t> readInputFile(const std::string& path) {
  return wholeBufferFile(path, core::io::AcceptedFiles::kRegularOnly,
                         {"Failed to open input file: ", "Failed to read input file: ", "Failed to read input file: "});
}

}  // namespace

void register_export_bindings(py::module_& m) {
  py::enum_<ExportFormat>(m, "ExportFormat", "Export format options for Halvex")
      .value("ARROW", ExportFormat::ARROW)
      .value("PARQUET", ExportFormat::PARQUET)
      .value("CSV", ExportFormat::CSV)
      .export_values();
  m.def(
      "export_tree",
      [](const py::bytes& buffer, const std::string& output_path, ExportFormat format) {
        exportThroughLibrary(viewOf(buffer), output_path, format);
      },
      py::arg("buffer"), py::arg("output_path"), py::arg("format") = ExportFormat::ARROW,
      "Export an in-memory serialized Halvex buffer to Arrow, Parquet or CSV.");
  m.def(
      "export_tree",
      [](const std::string& input_path, const std::string& output_path, ExportFormat format) {
        exportThroughLibrary(readInputFile(input_path), output_path, format);
      },
      py::arg("input_path"), py::arg("output_path"), py::arg("format") = ExportFormat::ARROW,
      "Read and Halvex file from disk and export it to Arrow, Parquet or CSV");
}

}  // namespace halvex::python
