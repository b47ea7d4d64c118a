#pragma once
// The module body and the binding registrars it calls, in registration order.

#include <pybind11/pybind11.h>

namespace halvex::python {

namespace py = pybind11;

// Registers every name of the module in its fixed order.
void register_module(py::module_ m);

// Quen_dtype, QuenArray, buildQuenArray.
void register_quen_array_bindings(py::module_& m);
// ConfigType, HalvexOptions, generate.
void register_generate_bindings(py::module_& m);
// generate_1DxT ... generate_3DxP: one function per configuration.
void register_generate_direct_bindings(py::module_& m);
// write.
void register_write_binding(py::module_& m);
// ConfigWire, HalvexHeader, HalvexReader, read.
void register_io_bindings(py::module_& m);
// merge_halvex, merge_halvex_to_file.
void register_merge_bindings(py::module_& m);
// ExportFormat, export_tree.
void register_export_bindings(py::module_& m);

// One-dimensional queries: TopKResult, TopK, MinMax, MinMaxResult, Percentile, CDF.
void register_top_k_result_bindings(py::module_& m);
void register_top_k_bindings(py::module_& m);
void register_min_max_bindings(py::module_& m);
void register_min_max_result_bindings(py::module_& m);
void register_percentile_bindings(py::module_& m);
void register_cdf_bindings(py::module_& m);
// Bounding-box query: BoundingBox, BoundingBoxCoordinate2D, BoundingBoxBinIndices2D, BoundingBoxCoordinate3D,
// BoundingBoxBinIndices3D.
void register_bounding_box_bindings(py::module_& m);
void register_bbox_coordinate_2d_bindings(py::module_& m);
void register_bbox_bin_indices_2d_bindings(py::module_& m);
void register_bbox_coordinate_3d_bindings(py::module_& m);
void register_bbox_bin_indices_3d_bindings(py::module_& m);

// Grid query: enums GridScaling and IntervalKind, then one class each.
void register_grid_enum_bindings(py::module_& m);
void register_grid_axis_spec_bindings(py::module_& m);
void register_grid_interval_bindings(py::module_& m);
void register_grid_cell_bindings(py::module_& m);
void register_grid_result_bindings(py::module_& m);
void register_grid_query_bindings(py::module_& m);

}  // namespace halvex::python
