// TopKResult and TopK.

#include <pybind11/pybind11.h>

#include "Bytes.h"
#include "NamedArg.h"
#include "QueryVectors.h"
#include "Registrars.h"
#include "topk/TopK.h"

namespace halvex::python {

using query::topk::TopK;
using query::topk::TopKResult;

// Exposes the top-k query to Python in two registration steps: one for the record type with its
// bounds and count, one for the query class that is built from a serialized trie and then asked
// for results.
void register_top_k_result_bindings(py::module_& m) {
  // No constructor is bound, so Python cannot create one itself, and assigning to a field raises
  // AttributeError.
  py::class_<TopKResult>(m, "TopKResult")
      .def_readonly("lower_bound", &TopKResult::lower_bound)
      .def_readonly("upper_bound", &TopKResult::upper_bound)
      .def_readonly("count", &TopKResult::count)
      .def_readonly("internal_representation", &TopKResult::internal_representation);
}

void register_top_k_bindings(py::module_& m) {
  // The factory's raw pointer passes to pybind11, whose default unique_ptr holder deletes the TopK
  // together with its Python object.
  py::class_<TopK>(m, "TopK", R"(
    Class to calculate top-k elements from a trie structure where k is the
    percentage of the total elements.
    The trie is expected to be serialized in a specific format. Currently
    supported formats are 1DxT, 1DxF, and 1DxP. The class must be initialized
    with a valid buffer containing the serialized trie data. Unsupported trie
    configurations will throw an error.
    )")
      .def(py::init([](const py::bytes& buffer) { return new TopK(toVector(buffer)); }), py::arg("buffer"))
      .def("top_k", [](TopK& self, FloatArg k) { return self.getTopK(k.value); }, py::arg("k"), R"(
    Get the top-k elements from the trie.
    Args:
      k (float): The percentage of the total elements to retrieve as top-k.
    Returns:
      TopKResultVector: A vector containing the top-k elements.)");
}

}  // namespace halvex::python
