#pragma once
// Argument types that convert like a C++ number or vector but carry the names Python writes for its own
// parameters ("float", "int", "list[T]") in signatures, where the binding layer writes typing protocols
// (typing.SupportsFloat | typing.SupportsIndex, collections.abc.Sequence[T]).
//
//   cls.def("f", [](const C& c, FloatArg x, UInt32Arg n) { return c.f(x.value, n.value); });
//   cls.def(initFrom<C, FloatArg, UInt32Arg>());
//   defField<FloatArg>(cls, "min", &C::min);

#include <cstdint>
#include <utility>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

namespace halvex::python {

template <class T, class Kind>
struct NamedArg {
  T value{};
};

// What the double conversion takes: floats, ints, objects with __float__ or __index__.
struct FloatKind {
  static constexpr auto name = pybind11::detail::const_name("float");
  static bool admits(pybind11::handle) { return true; }
};

// What Python's own int parameters take: ints and objects with __index__ (NumPy integer scalars among
// them). A NumPy float scalar, Decimal or Fraction is refused like a float rather than truncated, and a
// NumPy bool is refused as current NumPy refuses it (the __index__ of older versions only warns).
struct IntKind {
  static constexpr auto name = pybind11::detail::const_name("int");
  static bool admits(pybind11::handle src) {
    if (PyIndex_Check(src.ptr()) == 0) return false;
    return PyLong_Check(src.ptr()) != 0 || !isNumpyBool(src);
  }

 private:
  static bool isNumpyBool(pybind11::handle src) {
    using pybind11::detail::npy_api;
    static auto* const boolType =
        reinterpret_cast<PyTypeObject*>(npy_api::get().PyArray_TypeObjectFromType_(npy_api::NPY_BOOL_));
    return PyObject_TypeCheck(src.ptr(), boolType) != 0;
  }
};

// Any sequence of T, converted as for std::vector<T>.
template <class T>
struct ListKind {
  static constexpr auto name = pybind11::detail::const_name("list[") + pybind11::detail::make_caster<T>::name +
                               pybind11::detail::const_name("]");
  static bool admits(pybind11::handle) { return true; }
};

using FloatArg = NamedArg<double, FloatKind>;
using UInt32Arg = NamedArg<uint32_t, IntKind>;
using UInt64Arg = NamedArg<uint64_t, IntKind>;
template <class T>
using ListArg = NamedArg<std::vector<T>, ListKind<T>>;

template <class T>
T valueOf(T arg) {
  return arg;
}
template <class T, class Kind>
T valueOf(NamedArg<T, Kind> arg) {
  return std::move(arg.value);
}

// Constructor of Class from Args, named arguments passing their values.
template <class Class, class... Args>
auto initFrom() {
  return pybind11::init([](Args... args) { return Class(valueOf(std::move(args))...); });
}

// Read/write property of a field whose setter takes Arg; the getter returns the field as it is.
template <class Arg, class Class, class Type, class Field>
Class& defField(Class& cls, const char* name, Field Type::*field) {
  pybind11::cpp_function get([field](const Type& self) { return self.*field; }, pybind11::is_method(cls));
  pybind11::cpp_function set([field](Type& self, Arg v) { self.*field = v.value; }, pybind11::is_method(cls));
  return cls.def_property(name, get, set);
}

}  // namespace halvex::python

namespace pybind11::detail {

template <class T, class Kind>
struct type_caster<halvex::python::NamedArg<T, Kind>> {
  using Arg = halvex::python::NamedArg<T, Kind>;
  PYBIND11_TYPE_CASTER(Arg, Kind::name);

  bool load(handle src, bool convert) {
    if (!src || !Kind::admits(src)) return false;
    make_caster<T> inner;
    if (!inner.load(src, convert)) return false;
    value.value = cast_op<T&&>(std::move(inner));
    return true;
  }

  static handle cast(const Arg& src, return_value_policy policy, handle parent) {
    return make_caster<T>::cast(src.value, policy, parent);
  }
};

}  // namespace pybind11::detail
