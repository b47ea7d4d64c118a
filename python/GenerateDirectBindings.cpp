// generate_1DxT ... : QuenArray views straight into one configuration's generation function.

#include <cstdint>
#include <vector>

#include <pybind11/pybind11.h>

#include "Bytes.h"
#include "QuenArrayObject.h"
#include "Registrars.h"
#include "schema/trie1d/1DxF.h"
#include "schema/trie1d/1DxP.h"
#include "schema/trie1d/1DxT.h"
#include "schema/trie2d/2DxF.h"
#include "schema/trie2d/2DxP.h"
#include "schema/trie3d/3DxF.h"
#include "schema/trie3d/3DxP.h"
#include "schema/trie4d/4DxF.h"
#include "schema/trie4d/4DxP.h"

namespace halvex::python {

namespace {

using View = const QuenArrayObject&;

template <auto Generate>
py::bytes direct1(View a, bool default_mode) {
  return toBytes(Generate(a, default_mode));
}
template <auto Generate>
py::bytes direct2(View a, View b, bool default_mode) {
  return toBytes(Generate(a, b, default_mode));
}
template <auto Generate>
py::bytes direct3(View a, View b, View c, bool default_mode) {
  return toBytes(Generate(a, b, c, default_mode));
}
template <auto Generate>
py::bytes direct4(View a, View b, View c, View d, bool default_mode) {
  return toBytes(Generate(a, b, c, d, default_mode));
}

}  // namespace

void register_generate_direct_bindings(py::module_& m) {
  m.def("generate_1DxT", &direct1<&::generate_1DxT>, py::arg("array"), py::arg("default_mode") = true,
        "Generate a 1-D histogram trie buffer for 1DxT configuration.\n");
  m.def("generate_1DxF", &direct1<&::generate_1DxF>, py::arg("array"), py::arg("default_mode") = true,
        "Generate a 1-D histogram trie buffer for 1DxF configuration.\n");
  m.def("generate_1DxP", &direct1<&::generate_1DxP>, py::arg("array"), py::arg("default_mode") = true,
        "Generate a 1-D histogram trie buffer for 1DxP configuration.\n");
  m.def("generate_2DxF", &direct2<&::generate_2DxF>, py::arg("array1"), py::arg("array2"),
        py::arg("default_mode") = true, "Generate a 2-D histogram trie buffer for 2DxF configuration.");
  m.def("generate_2DxP", &direct2<&::generate_2DxP>, py::arg("array1"), py::arg("array2"),
        py::arg("default_mode") = true, "Generate a 2-D histogram trie buffer for 2DxP configuration.");
  m.def("generate_3DxF", &direct3<&::generate_3DxF>, py::arg("array1"), py::arg("array2"), py::arg("array3"),
        py::arg("default_mode") = true, "Generate a 3-D histogram trie buffer for 3DxF configuration.");
  m.def("generate_3DxP", &direct3<&::generate_3DxP>, py::arg("array1"), py::arg("array2"), py::arg("array3"),
        py::arg("default_mode") = true, "Generate a 3-D histogram trie buffer for 3DxP configuration.");
  // Next, in this order: generate_3DxPc, generate_4DxF, generate_4DxP, generate_4DxPc.
  m.def("generate_4DxF", &direct4<&::generate_4DxF>, py::arg("array1"), py::arg("array2"), py::arg("array3"),
        py::arg("array4"), py::arg("default_mode") = true,
        "Generate a 4-D histogram trie buffer for 4DxF configuration.");
  m.def("generate_4DxP", &direct4<&::generate_4DxP>, py::arg("array1"), py::arg("array2"), py::arg("array3"),
        py::arg("array4"), py::arg("default_mode") = true,
        "Generate a 4-D histogram trie buffer for 4DxP configuration.");
}

}  // namespace halvex::python
