#pragma once
// Argument type of buildQuenArray: a one-element-type NumPy array in C order, converted by NumPy
// when the binding layer allows conversion.
//
// Like pybind11's array_t<T, c_style> argument, with two differences: an array of 2^31 or more
// elements is refused before NumPy copies it, and a misaligned array of the right element type is
// read through an aligned copy of the same type instead of being viewed in place.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "ColumnView.h"

namespace halvex::python {

template <class T>
struct ColumnArg {
  pybind11::object array;  // C-contiguous, aligned, element type T
};

}  // namespace halvex::python

namespace pybind11::detail {

template <class T>
struct type_caster<halvex::python::ColumnArg<T>> {
  using Array = array_t<T, array::c_style>;
  PYBIND11_TYPE_CASTER(halvex::python::ColumnArg<T>, handle_type_name<Array>::name);

  bool load(handle src, bool convert) {
    const auto& api = npy_api::get();
    if (!convert) {
      if (!Array::check_(src)) return false;
      halvex::python::refuseOversized(src);
      if (array_proxy(src.ptr())->flags & npy_api::NPY_ARRAY_ALIGNED_) {
        value.array = reinterpret_borrow<object>(src);
        return true;
      }
    } else {
      halvex::python::refuseOversized(src);
    }
    // Safe casts only (no forced cast); a refusal lets the next overload try. Without conversion this
    // only realigns an array of the right element type.
    PyObject* converted = api.PyArray_FromAny_(
        src.ptr(), dtype::of<T>().release().ptr(), 0, 0,
        npy_api::NPY_ARRAY_ENSUREARRAY_ | npy_api::NPY_ARRAY_C_CONTIGUOUS_ | npy_api::NPY_ARRAY_ALIGNED_, nullptr);
    if (converted == nullptr) {
      // Out of memory for the copy is no type mismatch; any other refusal lets the next overload try.
      if (PyErr_ExceptionMatches(PyExc_MemoryError)) throw error_already_set();
      PyErr_Clear();
      return false;
    }
    value.array = reinterpret_steal<object>(converted);
    return true;
  }
};

}  // namespace pybind11::detail
