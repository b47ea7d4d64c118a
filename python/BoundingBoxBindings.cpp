// BoundingBox and its records BoundingBoxCoordinate2D/3D and BoundingBoxBinIndices2D/3D.

#include <cstdint>
#include <stdexcept>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "Bytes.h"
#include "Registrars.h"
#include "bounding-box/BoundingBox.h"

namespace halvex::python {

namespace {

using namespace query::bounding_box;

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
  if (box == nullptr) throw std::runtime_error("box must not be None");
  return *box;
}

}  // namespace

void register_bounding_box_bindings(py::module_& m) {
  py::class_<BoundingBox>(m, "BoundingBox", kBoundingBoxDoc)
      .def(py::init([](const py::bytes& buffer) { return BoundingBox(toVector(buffer)); }))
      .def("get_counts", [](const BoundingBox& q, const BoundingBoxCoordinate2D* box) { return q.getCounts(given(box)); },
           py::arg("box"))
      .def("get_counts_3d",
           [](const BoundingBox& q, const BoundingBoxCoordinate3D* box) { return q.getCounts3D(given(box)); },
           py::arg("box"));
}

void register_bbox_coordinate_2d_bindings(py::module_& m) {
  using C = BoundingBoxCoordinate2D;
  py::class_<C>(m, "BoundingBoxCoordinate2D")
      .def(py::init<>())
      .def(py::init<double, double, double, double>(), py::arg("min_x"), py::arg("max_x"), py::arg("min_y"),
           py::arg("max_y"))
      .def_readwrite("min_x", &C::min_x)
      .def_readwrite("max_x", &C::max_x)
      .def_readwrite("min_y", &C::min_y)
      .def_readwrite("max_y", &C::max_y);
}

void register_bbox_bin_indices_2d_bindings(py::module_& m) {
  using I = BoundingBoxBinIndices2D;
  py::class_<I>(m, "BoundingBoxBinIndices2D")
      .def(py::init<>())
      .def(py::init<uint32_t, uint32_t, uint32_t, uint32_t>(), py::arg("min_x"), py::arg("max_x"), py::arg("min_y"),
           py::arg("max_y"))
      .def_readwrite("min_x", &I::min_x)
      .def_readwrite("max_x", &I::max_x)
      .def_readwrite("min_y", &I::min_y)
      .def_readwrite("max_y", &I::max_y)
      .def("x_min_match_flag", &I::x_min_match_flag)
      .def("x_max_match_flag", &I::x_max_match_flag)
      .def("y_min_match_flag", &I::y_min_match_flag)
      .def("y_max_match_flag", &I::y_max_match_flag)
      .def_property_readonly("is_x_min_match", &I::is_x_min_match)
      .def_property_readonly("is_x_max_match", &I::is_x_max_match)
      .def_property_readonly("is_y_min_match", &I::is_y_min_match)
      .def_property_readonly("is_y_max_match", &I::is_y_max_match)
      .def_property_readonly("is_perfect_match", &I::is_perfect_match);
}

void register_bbox_coordinate_3d_bindings(py::module_& m) {
  using C = BoundingBoxCoordinate3D;
  py::class_<C>(m, "BoundingBoxCoordinate3D")
      .def(py::init<>())
      .def(py::init<double, double, double, double, double, double>(), py::arg("min_x"), py::arg("max_x"),
           py::arg("min_y"), py::arg("max_y"), py::arg("min_z"), py::arg("max_z"))
      .def_readwrite("min_x", &C::min_x)
      .def_readwrite("max_x", &C::max_x)
      .def_readwrite("min_y", &C::min_y)
      .def_readwrite("max_y", &C::max_y)
      .def_readwrite("min_z", &C::min_z)
      .def_readwrite("max_z", &C::max_z);
}

void register_bbox_bin_indices_3d_bindings(py::module_& m) {
  using I = BoundingBoxBinIndices3D;
  py::class_<I>(m, "BoundingBoxBinIndices3D")
      .def(py::init<>())
      .def(py::init<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>(), py::arg("min_x"),
           py::arg("max_x"), py::arg("min_y"), py::arg("max_y"), py::arg("min_z"), py::arg("max_z"))
      .def_readwrite("min_x", &I::min_x)
      .def_readwrite("max_x", &I::max_x)
      .def_readwrite("min_y", &I::min_y)
      .def_readwrite("max_y", &I::max_y)
      .def_readwrite("min_z", &I::min_z)
      .def_readwrite("max_z", &I::max_z)
      .def("x_min_match_flag", &I::x_min_match_flag)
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
