// The module body: every binding, in registration order.
//
// A function's signature text names a bound class only when that class is registered before it,
// so the order below is part of the interface.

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

  // Merge: merge_halvex, merge_halvex_to_file.

  // Export: ExportFormat, export_tree.
  register_export_bindings(m);
}

}  // namespace halvex::python
