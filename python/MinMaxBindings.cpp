// MinMax and MinMaxResult.

#include <pybind11/pybind11.h>

#include "Bytes.h"
#include "QueryVectors.h"
#include "Registrars.h"
#include "minmax/MinMax.h"

namespace halvex::python {

using query::minmax::MinMax;
using query::minmax::MinMaxResult;

// Binds the minimum and maximum query over one serialized buffer, and separately the record type
// for its bounded results. A MinMax is built from bytes, and each property read calls the matching
// C++ getter on that object. The factory returns a raw pointer, which pybind11's holder owns and
// deletes with the Python object.
void register_min_max_bindings(py::module_& m) {
  py::class_<MinMax>(m, "MinMax", R"(
    Class to calculate min and max values from a trie structure.
    The trie is expected to be serialized in a specific format. Currently
    supported formats are 1DxT, 1DxF, and 1DxP. The class must be initialized
    with a valid buffer containing the serialized trie data. Unsupported trie
    configurations will throw an error.
    )")
      .def(py::init([](const py::bytes& buffer) { return new MinMax(toVector(buffer)); }), py::arg("buffer"))
      .def_property_readonly("min", &MinMax::getMin, R"(
    Get the min value from the trie.
    @return The calculated min value. Returns -inf if the min cannot be
    calculated. Should not occur unless the trie is empty.
    )")
      .def_property_readonly("max", &MinMax::getMax, R"(
    Get the max value from the trie.
    @return The calculated max value. Returns inf if the max cannot be
    calculated. Should not occur unless the trie is empty.
    )")
      .def_property_readonly("min_value", &MinMax::getMinValue, R"(
    Get the smallest value that is set in the histogram.
    @return The calculated min value. Returns -inf if the min cannot be
    calculated. Should not occur unless the histogram is empty.
    )")
      .def_property_readonly("max_value", &MinMax::getMaxValue, R"(
    Get the largest value that is set in the histogram.
    @return The calculated max value. Returns inf if the max cannot be
    calculated. Should not occur unless the histogram is empty.
    )");
}

// The fields are read-only and no constructor is bound, so Python only sees records made in C++.
// register_module calls this before it binds MinMaxResultVector, so that the vector's signatures
// can name MinMaxResult; keep that order.
void register_min_max_result_bindings(py::module_& m) {
  py::class_<MinMaxResult>(m, "MinMaxResult")
      .def_readonly("lower_bound", &MinMaxResult::lower_bound)
      .def_readonly("upper_bound", &MinMaxResult::upper_bound)
      .def_readonly("bin_count", &MinMaxResult::bin_count);
}

}  // namespace halvex::python
