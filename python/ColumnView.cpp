/*
 * Turns NumPy arrays into QuenArray views, reading the array's own memory where its layout
 * permits. ndarray_to_quen_array checks shape, then element type, then length, and copies a badly
 * laid out array only after all three pass. It returns the array that owns the memory beside the
 * view, which must not outlive it.
 */
#include "ColumnView.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace halvex::python {

namespace {

constexpr int64_t kMaxLength = std::numeric_limits<int32_t>::max();

using Npy = py::detail::npy_api;

// A length of 2147483647 passes and 2147483648 throws, so the casts to int32_t made after this
// check cannot overflow.
void refuseLength(int64_t length) {
  if (length > kMaxLength) {
    throw std::invalid_argument("Input array has " + std::to_string(length) +
                                " elements; at most 2147483647 are supported");
  }
}

void refuseNotOneDimensional(const py::buffer_info& info) {
  if (info.ndim != 1) throw std::runtime_error("Input array must be 1-dimensional");
}

template <class T>
bool holds(const py::array& array) {
  // Equivalence rather than identity: integer types of equal width and byte order match under
  // different names, while a byte-swapped array does not.
  return Npy::get().PyArray_EquivTypes_(py::detail::array_proxy(array.ptr())->descr, py::dtype::of<T>().ptr());
}

Quen_dtype elementType(const py::array& array) {
  if (holds<double>(array)) return Quen_dtype::Double;
  if (holds<float>(array)) return Quen_dtype::Float;
  if (holds<int64_t>(array)) return Quen_dtype::Int64;
  if (holds<int32_t>(array)) return Quen_dtype::Int32;
  throw std::runtime_error(
      "Unsupported NumPy dtype for QuenArray. Supported types: float64, float32, int64, int32.");
}

bool readableInPlace(const py::array& array) {
  const int needed = Npy::NPY_ARRAY_C_CONTIGUOUS_ | Npy::NPY_ARRAY_ALIGNED_;
  return (array.flags() & needed) == needed;
}

// Aligned C-contiguous copy with the array's own element type.
py::array contiguousCopy(const py::array& array) {
  // The null descriptor keeps the element type. The call returns a new reference, which the steal
  // below takes over.
  PyObject* copy = Npy::get().PyArray_FromAny_(
      array.ptr(), nullptr, 0, 0,
      Npy::NPY_ARRAY_ENSUREARRAY_ | Npy::NPY_ARRAY_C_CONTIGUOUS_ | Npy::NPY_ARRAY_ALIGNED_, nullptr);
  if (copy == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::array>(copy);
}

}  // namespace

void refuseOversized(py::handle object) {
  if (Npy::get().PyArray_Check_(object.ptr())) {
    refuseLength(static_cast<int64_t>(py::reinterpret_borrow<py::array>(object).size()));
  }
}

ColumnView ndarray_to_quen_array(const py::array& array) {
  const py::buffer_info info = array.request();
  refuseNotOneDimensional(info);
  const Quen_dtype type = elementType(array);
  refuseLength(static_cast<int64_t>(info.shape[0]));
  const auto length = static_cast<int32_t>(info.shape[0]);
  if (readableInPlace(array)) return {QuenArray{info.ptr, length, type}, array};
  py::array copy = contiguousCopy(array);
  return {QuenArray{copy.data(), length, type}, copy};
}

// Keeps no reference to the array, so the caller must hold it while using the view; `type` is
// stored without a check.
QuenArray viewOfContiguous(const py::object& array, Quen_dtype type) {
  const py::buffer_info info = py::reinterpret_borrow<py::buffer>(array).request();
  refuseNotOneDimensional(info);
  refuseLength(static_cast<int64_t>(info.shape[0]));
  return QuenArray{info.ptr, static_cast<int32_t>(info.shape[0]), type};
}

}  // namespace halvex::python
