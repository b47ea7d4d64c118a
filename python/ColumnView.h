#pragma once
// QuenArray views of NumPy arrays.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "common/QuenArray.h"

namespace halvex::python {

namespace py = pybind11;

// Throws std::invalid_argument when `object` is a NumPy array of 2^31 or more elements,
// which a QuenArray length cannot hold. Reads no element.
void refuseOversized(py::handle object);

// A view and the array it reads: the argument itself, or a contiguous copy made for it.
struct ColumnView {
  QuenArray view;
  py::object memory;
};

// View of a one-dimensional float64, float32, int64 or int32 array (in that order of tests).
// A strided, reversed, broadcast or misaligned array is read through an aligned contiguous copy
// of the same element type, held in `memory`.
// Throws std::runtime_error for other shapes or element types.
ColumnView ndarray_to_quen_array(const py::array& array);

// View of an array already known to be C-contiguous, aligned and of element type `type`.
// Throws std::runtime_error unless it is one-dimensional.
QuenArray viewOfContiguous(const py::object& array, Quen_dtype type);

}  // namespace halvex::python
