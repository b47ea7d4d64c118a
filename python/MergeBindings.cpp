// merge_halvex and merge_halvex_to_file.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <pybind11/pybind11.h>

#include "Bytes.h"
#include "HalvexMerge.h"
#include "Registrars.h"

namespace halvex::python {

namespace {

// Lets Python merge two serialized histograms, with the result either returned as bytes or written
// to a file. Both functions first turn their bytes arguments into vectors and then call an
// overload of mergeHalvex, with the buffers in the caller's order. Only the first has a result to
// hand back, which mergedBytes converts; the second returns None. C++ exceptions thrown on the way
// reach Python through pybind11's translation.
constexpr const char* kMergeDoc = R"doc(
      Merge two Halvex histogram buffers of identical configuration into one.

      Bin counts and special-value counters (inf, -inf, NaN, signed zero) are
      summed. The result is identical to generating a single histogram over the
      concatenated input data.

      Args:
        buffer1 (bytes): A serialized Halvex histogram buffer.
        buffer2 (bytes): A second buffer with the SAME configuration
          (dimensionality + schema) as buffer1.

      Returns:
        bytes: The merged histogram buffer.

      Raises:
        RuntimeError: if either buffer is malformed or the two buffers have
          mismatched configurations.
      )doc";

constexpr const char* kMergeToFileDoc = R"doc(
      Merge two Halvex histogram buffers and write the result to a file.

      Args:
        buffer1 (bytes): A serialized Halvex histogram buffer.
        buffer2 (bytes): A second buffer with the SAME configuration as
          buffer1.
        output_path (str): Filesystem path to write the merged buffer to.

      Raises:
        RuntimeError: if either buffer is malformed, the configurations
          mismatch, or the file cannot be written.
      )doc";

py::bytes mergedBytes(const std::vector<uint8_t>& result) {
  // Copies the data, so the vector may be destroyed afterwards. An empty vector gives an empty
  // bytes object, even if its data() is null.
  PyObject* object = PyBytes_FromStringAndSize(reinterpret_cast<const char*>(result.data()),
                                               static_cast<Py_ssize_t>(result.size()));
  if (object == nullptr) {
    // The failed call has left a MemoryError pending; it is cleared so that the exception thrown
    // next, a RuntimeError in Python, is the only one.
    PyErr_Clear();
    throw std::runtime_error("Could not allocate bytes object!");
  }
  // The call above returned a new reference, which is taken over here; borrowing would add a
  // second one and leak the object.
  return py::reinterpret_steal<py::bytes>(object);
}

}  // namespace

void register_merge_bindings(py::module_& m) {
  m.def(
      "merge_halvex",
      [](const py::bytes& buffer1, const py::bytes& buffer2) {
        const std::vector<uint8_t> second = toVector(buffer2);
        const std::vector<uint8_t> first = toVector(buffer1);
        return mergedBytes(merge::mergeHalvex(first, second));
      },
      py::arg("buffer1"), py::arg("buffer2"), kMergeDoc);
  // output_path accepts a str, passed on as UTF-8, but a pathlib.Path matches no overload and
  // raises TypeError.
  m.def(
      "merge_halvex_to_file",
      [](const py::bytes& buffer1, const py::bytes& buffer2, const std::string& output_path) {
        const std::vector<uint8_t> second = toVector(buffer2);
        const std::vector<uint8_t> first = toVector(buffer1);
        merge::mergeHalvex(first, second, output_path);
      },
      py::arg("buffer1"), py::arg("buffer2"), py::arg("output_path"), kMergeToFileDoc);
}

}  // namespace halvex::python
