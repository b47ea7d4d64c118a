#pragma once
// Byte buffers across the Python boundary: copied, or seen in place for the length of a call.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <pybind11/pybind11.h>

#include "common/ByteSpan.h"

namespace halvex::python {

// A new bytes object of exactly the buffer's length.
inline pybind11::bytes toBytes(const std::vector<uint8_t>& buffer) {
  return pybind11::bytes(reinterpret_cast<const char*>(buffer.data()), buffer.size());
}

// Bytes seen in place: those of a bytes object stay valid and unchanged while the object lives.
inline core::common::ByteSpan viewOf(const pybind11::bytes& buffer) {
  char* data = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(buffer.ptr(), &data, &size) != 0) throw pybind11::error_already_set();
  return core::common::ByteSpan(reinterpret_cast<const uint8_t*>(data), static_cast<std::size_t>(size));
}

// An owned copy of the content of a bytes object.
inline std::vector<uint8_t> toVector(const pybind11::bytes& buffer) {
  const core::common::ByteSpan view = viewOf(buffer);
  return std::vector<uint8_t>(view.data(), view.data() + view.size());
}

}  // namespace halvex::python
