// BoundingBox and its records BoundingBoxCoordinate2D/3D and BoundingBoxBinIndices2D/3D.

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "Bytes.h"
#include "NamedArg.h"
#include "Registrars.h"
#include "bounding-box/BoundingBox.h"

namespace halvex::python {

namespace {

using namespace query::bounding_box;

// Passed to py::class_ below, so Python shows it as the class's docstring.
constexpr const char* kBoundingBoxDoc = R"(
        Represents a bounding box query for a histogram.
        The bounding box is defined by the minimum and maximum coordinates for each
        dimension. This class is used to query the histogram for data points that
        fall within the specified bounding box.
        The bounding box is constructed from a serialized histogram buffer.
    )";

// A box of None is refused as a failed reference conversion (RuntimeError), not as an overload mismatch.
template <class Box>
Box given(const Box* box) {
  // pybind11 turns None into a null pointer for a pointer argument, which is how None gets as far
  // as this test. The exception surfaces in Python as RuntimeError, where a rejected argument
  // would give TypeError.
  if (box == nullptr) throw std::runtime_error("box must not be None");
  return *box;
}

// The corner fields min_x, max_x, min_y, max_y (then min_z, max_z), their setters taking Arg.
template <class Arg, class Class, class... Fields>
void defCornerFields(Class& cls, Fields... fields) {
  // A 2D record passes four fields and stops at max_y, a 3D record passes six. The array has no
  // seventh name, so six is the limit.
  static constexpr const char* kNames[] = {"min_x", "max_x", "min_y", "max_y", "min_z", "max_z"};
  // The comma fold below runs left to right, so the first field gets min_x, the second max_x and
  // so on. Names are tied to members by position alone: swapped member pointers would still
  // compile and expose the wrong corner.
  std::size_t i = 0;
  (static_cast<void>(defField<Arg>(cls, kNames[i++], fields)), ...);
}

}  // namespace

// The query methods are bound through lambdas that take a pointer, so that given can see None
// before the box is dereferenced. The coordinate classes must be registered by the time Python
// builds a box, but not before this function runs; registering them later only leaves their C++
// names in the generated signatures.
void register_bounding_box_bindings(py::module_& m) {
  py::class_<BoundingBox>(m, "BoundingBox", kBoundingBoxDoc)
      .def(py::init([](const py::bytes& buffer) { return BoundingBox(toVector(buffer)); }))
      .def("get_counts", [](const BoundingBox& q, const BoundingBoxCoordinate2D* box) { return q.getCounts(given(box)); },
           py::arg("box"))
      .def("get_counts_3d",
           [](const BoundingBox& q, const BoundingBoxCoordinate3D* box) { return q.getCounts3D(given(box)); },
           py::arg("box"));
}

// Two constructors are exposed: one without arguments, whose fields Python can then assign, and
// one taking all four corners by position or keyword.
void register_bbox_coordinate_2d_bindings(py::module_& m) {
  using C = BoundingBoxCoordinate2D;
  py::class_<C> cls(m, "BoundingBoxCoordinate2D");
  cls.def(py::init<>())
      .def(initFrom<C, FloatArg, FloatArg, FloatArg, FloatArg>(), py::arg("min_x"), py::arg("max_x"), py::arg("min_y"),
           py::arg("max_y"));
  // The order is min then max for each axis, matching both the name array and the py::arg list
  // above; the three have to change together.
  defCornerFields<FloatArg>(cls, &C::min_x, &C::max_x, &C::min_y, &C::max_y);
}

// Same shape as the 2D coordinate record, but its constructor and setters take UInt32Arg because
// the corners are bin indices, not coordinates.
void register_bbox_bin_indices_2d_bindings(py::module_& m) {
  using I = BoundingBoxBinIndices2D;
  py::class_<I> cls(m, "BoundingBoxBinIndices2D");
  cls.def(py::init<>())
      .def(initFrom<I, UInt32Arg, UInt32Arg, UInt32Arg, UInt32Arg>(), py::arg("min_x"), py::arg("max_x"),
           py::arg("min_y"), py::arg("max_y"));
  defCornerFields<UInt32Arg>(cls, &I::min_x, &I::max_x, &I::min_y, &I::max_y);
  // The flag accessors are bound as methods and need parentheses in Python, while the is_ names
  // are properties read without them. The properties have no setter, so assigning to one raises
  // AttributeError.
  cls.def("x_min_match_flag", &I::x_min_match_flag)
      .def("x_max_match_flag", &I::x_max_match_flag)
      .def("y_min_match_flag", &I::y_min_match_flag)
      .def("y_max_match_flag", &I::y_max_match_flag)
      .def_property_readonly("is_x_min_match", &I::is_x_min_match)
      .def_property_readonly("is_x_max_match", &I::is_x_max_match)
      .def_property_readonly("is_y_min_match", &I::is_y_min_match)
      .def_property_readonly("is_y_max_match", &I::is_y_max_match)
      .def_property_readonly("is_perfect_match", &I::is_perfect_match);
}

// Extends the 2D coordinate record by the z pair, appended last, so the first four positional
// arguments mean the same in both.
void register_bbox_coordinate_3d_bindings(py::module_& m) {
  using C = BoundingBoxCoordinate3D;
  py::class_<C> cls(m, "BoundingBoxCoordinate3D");
  cls.def(py::init<>())
      .def(initFrom<C, FloatArg, FloatArg, FloatArg, FloatArg, FloatArg, FloatArg>(), py::arg("min_x"),
           py::arg("max_x"), py::arg("min_y"), py::arg("max_y"), py::arg("min_z"), py::arg("max_z"));
  defCornerFields<FloatArg>(cls, &C::min_x, &C::max_x, &C::min_y, &C::max_y, &C::min_z, &C::max_z);
}

// The six-index counterpart of the 2D bin record, again with a z pair at the end of the
// constructor and field lists.
void register_bbox_bin_indices_3d_bindings(py::module_& m) {
  using I = BoundingBoxBinIndices3D;
  py::class_<I> cls(m, "BoundingBoxBinIndices3D");
  cls.def(py::init<>())
      .def(initFrom<I, UInt32Arg, UInt32Arg, UInt32Arg, UInt32Arg, UInt32Arg, UInt32Arg>(), py::arg("min_x"),
           py::arg("max_x"), py::arg("min_y"), py::arg("max_y"), py::arg("min_z"), py::arg("max_z"));
  defCornerFields<UInt32Arg>(cls, &I::min_x, &I::max_x, &I::min_y, &I::max_y, &I::min_z, &I::max_z);
  // Follows the 2D split between callable flags and read-only properties, adding the z entries;
  // is_perfect_match keeps the same name, so Python code can read it on either record.
  cls.def("x_min_match_flag", &I::x_min_match_flag)
      .def("x_max_match_flag", &I::x_max_match_flag)
      .def("y_min_match_flag", &I::y_min_match_flag)
      .def("y_max_match_flag", &I::y_max_match_flag)
      .def("z_min_match_flag", &I::z_min_match_flag)
      .def("z_max_match_flag", &I::z_max_match_flag)
      .def_property_readonly("is_x_min_match", &I::is_x_min_match)
      .def_property_readonly("is_x_max_match", &I::is_x_max_match)
      .def_property_readonly("is_y_min_match", &I::is_y_min_match)
      .def_property_readonly("is_y_max_match", &I::is_y_max_match)
      .def_property_readonly("is_z_min_match", &I::is_z_min_match)
      .def_property_readonly("is_z_max_match", &I::is_z_max_match)
      .def_property_readonly("is_perfect_match", &I::is_perfect_match);
}

}  // namespace halvex::python
