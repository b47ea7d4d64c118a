// write: a buffer stored in a file byte for byte.

#include <string>

#include <pybind11/pybind11.h>

#include "Bytes.h"
#include "Registrars.h"
#include "io/BufferFile.h"

namespace halvex::python {

void register_write_binding(py::module_& m) {
  m.def(
      "write",
      [](const py::bytes& buffer, const std::string& filename) {
        core::io::writeBufferToFile(toVector(buffer), filename);
      },
      py::arg("buffer"), py::arg("filename"), "Write a serialized Halvex buffer to disk.");
}

}  // namespace halvex::python
