// Quen_dtype, QuenArray and buildQuenArray.

#include <cstdint>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "ColumnArg.h"
#include "ColumnView.h"
#include "QuenArrayObject.h"
#include "Registrars.h"

namespace halvex::python {

namespace {

// The result holds the array it views: the argument itself, or the array NumPy converted it into.
// (No py::keep_alive here: pybind11 3.1 runs its post-call hook on an overload that failed to load.)
template <class T>
void defineBuild(py::module_& m, Quen_dtype type, const char* doc) {
  m.def(
      "buildQuenArray",
      [type](const ColumnArg<T>& values) {
        return QuenArrayObject{viewOfContiguous(values.array, type), values.array};
      },
      py::arg("values"), doc);
}

}  // namespace

void register_quen_array_bindings(py::module_& m) {
  py::enum_<Quen_dtype>(m, "Quen_dtype")
      .value("Double", Quen_dtype::Double)
      .value("Float", Quen_dtype::Float)
      .value("Int32", Quen_dtype::Int32)
      .value("Int64", Quen_dtype::Int64)
      .export_values();

  py::class_<QuenArrayObject>(m, "QuenArray")
      .def_property_readonly("values",
                             [](const QuenArrayObject& a) {
                               if (a.data == nullptr) return py::reinterpret_borrow<py::capsule>(py::none());
                               return py::capsule(a.data);
                             })
      .def_property_readonly("length", [](const QuenArrayObject& a) { return a.length; })
      .def_property_readonly("type", [](const QuenArrayObject& a) { return a.type; })
      .def_property_readonly(
          "_array", [](QuenArrayObject& a) -> QuenArrayObject& { return a; }, py::return_value_policy::reference);

  defineBuild<double>(m, Quen_dtype::Double, "Build an QuenArray[Double] from a numpy array of doubles");
  defineBuild<float>(m, Quen_dtype::Float, "Build an QuenArray[Float] from a numpy array of floats");
  defineBuild<int32_t>(m, Quen_dtype::Int32, "Build an QuenArray[Int32] from a numpy array of int32");
  defineBuild<int64_t>(m, Quen_dtype::Int64, "Build an QuenArray[Int64] from a numpy array of int64");
}

}  // namespace halvex::python
