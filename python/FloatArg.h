#pragma once
// A double argument that signatures name "float", like Python's own float parameters.
// Anything the double conversion takes is accepted (floats, ints, objects with __float__ or __index__).

#include <pybind11/pybind11.h>

namespace halvex::python {

struct FloatArg {
  double value = 0.0;
};

}  // namespace halvex::python

namespace pybind11::detail {

template <>
struct type_caster<halvex::python::FloatArg> {
  PYBIND11_TYPE_CASTER(halvex::python::FloatArg, const_name("float"));

  bool load(handle src, bool convert) {
    make_caster<double> inner;
    if (!inner.load(src, convert)) return false;
    value.value = cast_op<double>(inner);
    return true;
  }

  static handle cast(halvex::python::FloatArg src, return_value_policy, handle) {
    return PyFloat_FromDouble(src.value);
  }
};

}  // namespace pybind11::detail
