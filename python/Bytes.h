#pragma once
// Byte buffers across the Python boundary: always copied.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <pybind11/pybind11.h>

namespace halvex::python {

// A new bytes object of exactly the buffer's length.
inline pybind11::bytes toBytes(const std::vector<uint8_t>& buffer) {
  return pybind11::bytes(reinterpret_cast<const char*>(buffer.data()), buffer.size());
}

// Bytes seen in place: those of a bytes object stay valid and unchanged while the object lives.
struct ByteView {
  const uint8_t* data;
  std::size_t size;
};

inline ByteView viewOf(const pybind11::bytes& buffer) {
  char* data = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(buffer.ptr(), &data, &size) != 0) throw pybind11::error_already_set();
  return ByteView{reinterpret_cast<const uint8_t*>(data), static_cast<std::size_t>(size)};
}

inline ByteView viewOf(const std::vector<uint8_t>& buffer) { return ByteView{buffer.data(), buffer.size()}; }

// An owned copy of the content of a bytes object.
inline std::vector<uint8_t> toVector(const pybind11::bytes& buffer) {
  const ByteView view = viewOf(buffer);
  return std::vector<uint8_t>(view.data, view.data + view.size);
}

}  // namespace halvex::python
