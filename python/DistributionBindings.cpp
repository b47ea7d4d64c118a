// Percentile and CDF.

#include <pybind11/pybind11.h>

#include "Bytes.h"
#include "NamedArg.h"
#include "Registrars.h"
#include "cdf/CDF.h"
#include "percentile/Percentile.h"

namespace halvex::python {

using query::cdf::CDF;
using query::percentile::Percentile;

// The constructor is given its own copy of the bytes through toVector, so the Python bytes object
// may go away afterwards. FloatArg lets get_percentile take ints as well as floats: 50 arrives as
// 50.0. Its argument has no py::arg, so Python callers can pass it by position only.
void register_percentile_bindings(py::module_& m) {
  py::class_<Percentile>(m, "Percentile")
      .def(py::init([](const py::bytes& buffer) { return new Percentile(toVector(buffer)); }), py::arg("buffer"))
      .def("get_percentile", [](Percentile& self, FloatArg p) { return self.getPercentile(p.value); }, R"(
    Get the percentile value from the trie.
    Args:
      percentile (float): The percentile to calculate (0-100).
    Returns:
      The calculated percentile value. Returns -inf if the percentile
      cannot be calculated. Should not occur unless the trie is empty.
    )");
}

// As for Percentile, the histogram is built from a copy of the bytes. Both get_cdf arguments are
// named, so get_cdf(3, interpolate=True) works, with 3 arriving as 3.0 through FloatArg. Leaving
// interpolate out passes false, so changing that default would change the results of existing
// callers.
void register_cdf_bindings(py::module_& m) {
  py::class_<CDF>(m, "CDF", R"(
    Cumulative Distribution Function (CDF) over a histogram buffer.

    The trie is expected to be serialized in a specific format. Currently
    supported formats are 1DxT, 1DxF, and 1DxP. The class must be initialized
    with a valid buffer containing the serialized trie data. Unsupported trie
    configurations will throw an error.
    )")
      .def(py::init([](const py::bytes& buffer) { return new CDF(toVector(buffer)); }), py::arg("buffer"))
      .def("get_cdf", [](CDF& self, FloatArg value, bool interpolate) { return self.getCDF(value.value, interpolate); },
           py::arg("value"), py::arg("interpolate") = false, R"(
    Get the cumulative distribution function value P(X <= value) for the
    histogram, in the range [0, 1].

    Args:
      value (float): The query point at which to evaluate the CDF. Supports
        +/-inf.
      interpolate (bool): If True, linearly interpolate within the bin that
        contains `value`. If False (the default), use the step function (the
        bin containing `value` is not counted).

    Returns:
      The CDF value in [0, 1]. Returns 0.0 for an empty histogram.
    )");
}

}  // namespace halvex::python
