// ConfigType, HalvexOptions and generate (one to four NumPy arrays through the registry).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "ColumnView.h"
#include "Registrars.h"
#include "SizeStopWarning.h"
#include "registry/ConfigTable.h"
#include "registry/GeneratorRegistry.h"
#include "registry/HalvexOptions.h"

namespace halvex::python {

namespace {

using core::api::ConfigType;
using core::api::HalvexOptions;

// "generate (3DxP)": the function and the configuration the options chose.
std::string generateName(const HalvexOptions& options) {
  // Stays the bare function name unless the visitor below is called with a row.
  std::string name = "generate";
  // The row is passed for its type alone: the generic lambda reads the static kName from it, so no
  // table of names is needed here.
  core::registry::visitConfig(core::api::wireFromOptions(options),
                            [&name](auto row) { name = name + " (" + decltype(row)::kName + ")"; });
  return name;
}

// Views first (a bad array fails before the options are looked at), then the generator.
template <std::size_t N>
py::bytes generate_from_arrays(const std::array<py::array, N>& arrays, HalvexOptions options) {
  // The number of arrays decides the dimensions, whatever the caller set: two arrays with
  // options.dimensions = 4 give 2. The options came by value, so the caller's object, or the
  // shared default one, stays unchanged.
  options.dimensions = static_cast<int32_t>(N);
  std::vector<ColumnView> columns;
  columns.reserve(N);
  // Each ColumnView also holds the array or copy behind its view, so `columns` has to live until
  // the generator has run.
  for (const auto& array : arrays) columns.push_back(ndarray_to_quen_array(array));
  std::vector<const QuenArray*> views;
  views.reserve(N);
  // These pointers lead into the elements of `columns`, which must not grow or move from here on.
  for (const auto& column : columns) views.push_back(&column.view);
  auto generator = core::api::createGenerator(options);
  // The temporary name lives until the end of this full expression, so its c_str() stays valid
  // throughout the call. The length reported is that of the first array.
  return generateReportingStop(generateName(options).c_str(), views.front()->length,
                               [&] { return generator->generate(views, options.default_mode); });
}

}  // namespace

// HalvexOptions has to be registered before the generate overloads, because pybind11 converts a
// default argument to a Python object when the function is defined, and that fails for an unknown
// class.
void register_generate_bindings(py::module_& m) {
  py::enum_<ConfigType>(m, "ConfigType", "Halvex generation config type")
      .value("XP", ConfigType::XP)
      .value("XF", ConfigType::XF)
      .value("XT", ConfigType::XT)
      .export_values();

  py::class_<HalvexOptions>(m, "HalvexOptions", "Options for generating Halvex buffers")
      .def(py::init<>())
      .def_readwrite("dimensions", &HalvexOptions::dimensions, "Number of dimensions for the Halvex buffer")
      .def_readwrite("type", &HalvexOptions::type, "Halvex generation config type")
      .def_readwrite("default_mode", &HalvexOptions::default_mode, "Whether to use default mode for generation");

  // The overloads differ by their number of arrays. In generate(a, b) the second array is no
  // HalvexOptions, so this overload refuses it and the two-array one is tried.
  m.def(
      "generate",
      [](const py::array& array, const HalvexOptions& options) {
        return generate_from_arrays<1>({array}, options);
      },
      py::arg("array"), py::arg("options") = HalvexOptions(),
      "Generate a 1-D Halvex buffer directly from a NumPy array.");
  m.def(
      "generate",
      [](const py::array& array1, const py::array& array2, const HalvexOptions& options) {
        return generate_from_arrays<2>({array1, array2}, options);
      },
      py::arg("array1"), py::arg("array2"), py::arg("options") = HalvexOptions(),
      "Generate a 2-D Halvex buffer directly from two NumPy arrays.");
  m.def(
      "generate",
      [](const py::array& array1, const py::array& array2, const py::array& array3, const HalvexOptions& options) {
        return generate_from_arrays<3>({array1, array2, array3}, options);
      },
      py::arg("array1"), py::arg("array2"), py::arg("array3"), py::arg("options") = HalvexOptions(),
      "Generate a 3-D Halvex buffer directly from three NumPy arrays.");
  m.def(
      "generate",
      [](const py::array& array1, const py::array& array2, const py::array& array3, const py::array& array4,
         const HalvexOptions& options) { return generate_from_arrays<4>({array1, array2, array3, array4}, options); },
      py::arg("array1"), py::arg("array2"), py::arg("array3"), py::arg("array4"),
      py::arg("options") = HalvexOptions(), "Generate a 4-D Halvex buffer directly from four NumPy arrays.");
}

}  // namespace halvex::python
