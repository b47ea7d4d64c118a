#pragma once
// Typed, non-owning view of a one-dimensional numeric column.

#include <cstdint>
#include <stdexcept>

enum class Quen_dtype : int32_t { Double = 0, Float = 1, Int32 = 2, Int64 = 3 };

struct QuenArray {
  const void* data;
  int32_t length;
  Quen_dtype type;

  // Calls f with a typed pointer to the elements; dispatches once per array, never per element.
  template <class F>
  decltype(auto) visit(F&& f) const {
    switch (type) {
      case Quen_dtype::Double: return f(static_cast<const double*>(data));
      case Quen_dtype::Float: return f(static_cast<const float*>(data));
      case Quen_dtype::Int32: return f(static_cast<const int32_t*>(data));
      case Quen_dtype::Int64: return f(static_cast<const int64_t*>(data));
    }
    throw std::runtime_error("Unknown data type in QuenArray");
  }
};
