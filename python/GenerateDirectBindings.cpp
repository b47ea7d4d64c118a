// generate_1DxT ... : QuenArray views straight into one configuration's generation function, one binding per
// row of the configuration table.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <pybind11/pybind11.h>

#include "QuenArrayObject.h"
#include "Registrars.h"
#include "SizeStopWarning.h"
#include "registry/ConfigTable.h"
#include "halvex-core-internal/src/schema/trie3d/3DxPc.h"
#include "halvex-core-internal/src/schema/trie4d/4DxPc.h"

namespace halvex::python {

namespace {

using core::registry::ConfigRow;

template <std::size_t>
using View = const QuenArrayObject&;

constexpr const char* kArrayNames[] = {"array1", "array2", "array3", "array4"};

// Binds generate_<name>: one array "array" in one dimension, "array1" ... otherwise, then default_mode.
template <class Row, std::size_t... I>
void defineDirect(py::module_& m, std::index_sequence<I...>) {
  static const std::string name = std::string("generate_") + Row::kName;
  // The one-dimensional docstrings end with a line break.
  static const std::string doc = "Generate a " + std::to_string(Row::kDims) + "-D histogram trie buffer for " +
                                 Row::kName + " configuration." + (Row::kDims == 1 ? "\n" : "");
  auto generate = [](View<I>... arrays, bool default_mode) {
    const QuenArray* first[] = {&arrays...};
    return generateReportingStop(name.c_str(), first[0]->length,
                                 [&] { return Row::generate(arrays..., default_mode); });
  };
  if constexpr (Row::kDims == 1) {
    m.def(name.c_str(), generate, py::arg("array"), py::arg("default_mode") = true, doc.c_str());
  } else {
    m.def(name.c_str(), generate, py::arg(kArrayNames[I])..., py::arg("default_mode") = true, doc.c_str());
  }
}

// The compact rows, with the generation functions of halvex-core-internal.
struct Row3DxPc : ConfigRow<0x22> {
  static constexpr auto generate = &core::internal::schema::trie3d::generate3DxPc;
};
struct Row4DxPc : ConfigRow<0x32> {
  static constexpr auto generate = &core::internal::schema::trie4d::generate_4DxPc;
};

template <uint8_t... Wires>
void defineDirect(py::module_& m) {
  (defineDirect<ConfigRow<Wires>>(m, std::make_index_sequence<ConfigRow<Wires>::kDims>{}), ...);
}

}  // namespace

void register_generate_direct_bindings(py::module_& m) {
  defineDirect<0x00, 0x01, 0x02, 0x10, 0x11, 0x20, 0x21>(m);
  defineDirect<Row3DxPc>(m, std::make_index_sequence<Row3DxPc::kDims>{});
  defineDirect<0x30, 0x31>(m);
  defineDirect<Row4DxPc>(m, std::make_index_sequence<Row4DxPc::kDims>{});
}

}  // namespace halvex::python
