#pragma once
// The value behind a Python QuenArray: the view and the array whose memory it reads.

#include <pybind11/pybind11.h>

#include "common/QuenArray.h"

namespace halvex::python {

// A QuenArray that keeps its memory alive: the argument of buildQuenArray when it was viewed in
// place, or the array NumPy converted it into.
struct QuenArrayObject : QuenArray {
  pybind11::object memory;
};

}  // namespace halvex::python
