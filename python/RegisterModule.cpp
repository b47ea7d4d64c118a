// The module body: every binding, in registration order.
//
// A function's signature text names a bound class only when that class is registered before it,
// so the order below is part of the interface.

#include <pybind11/stl_bind.h>

#include "QueryVectors.h"
#include "Registrars.h"

namespace halvex::python {

void register_module(py::module_ m) {
  register_quen_array_bindings(m);       // Quen_dtype, QuenArray, buildQuenArray
  register_generate_bindings(m);         // ConfigType, HalvexOptions, generate
  register_generate_direct_bindings(m);  // generate_1DxT ... generate_4DxPc
  register_write_binding(m);             // write
  register_io_bindings(m);               // ConfigWire, HalvexHeader, HalvexReader, read

  // Queries, in this order:
  //   TopKResult, TopKResultVector, TopK, MinMax, MinMaxResult, MinMaxResultVector,
  //   BoundingBox, BoundingBoxCoordinate2D, BoundingBoxBinIndices2D,
  //   BoundingBoxCoordinate3D, BoundingBoxBinIndices3D, Percentile, CDF,
  //   enums GridScaling and IntervalKind,
  //   GridAxisSpec, GridInterval, GridCell, GridResult, GridQuery.
  register_top_k_result_bindings(m);  // TopKResult
  py::bind_vector<std::vector<query::topk::TopKResult>>(m, "TopKResultVector");
  register_top_k_bindings(m);           // TopK
  register_min_max_bindings(m);         // MinMax
  register_min_max_result_bindings(m);  // MinMaxResult
  py::bind_vector<std::vector<query::minmax::MinMaxResult>>(m, "MinMaxResultVector");
  register_bounding_box_bindings(m);         // BoundingBox
  register_bbox_coordinate_2d_bindings(m);   // BoundingBoxCoordinate2D
  register_bbox_bin_indices_2d_bindings(m);  // BoundingBoxBinIndices2D
  register_bbox_coordinate_3d_bindings(m);   // BoundingBoxCoordinate3D
  register_bbox_bin_indices_3d_bindings(m);  // BoundingBoxBinIndices3D

  register_percentile_bindings(m);  // Percentile
  register_cdf_bindings(m);         // CDF

  register_grid_enum_bindings(m);  // GridScaling, IntervalKind
  register_grid_axis_spec_bindings(m);
  register_grid_interval_bindings(m);
  register_grid_cell_bindings(m);
  register_grid_result_bindings(m);
  register_grid_query_bindings(m);

  register_merge_bindings(m);            // merge_halvex, merge_halvex_to_file

  // Export: ExportFormat, export_tree.
  register_export_bindings(m);
}

}  // namespace halvex::python
