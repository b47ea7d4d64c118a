// ConfigWire, HalvexHeader, HalvexReader and read (from bytes or from a file).

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "Bytes.h"
#include "InputFile.h"
#include "Registrars.h"
#include "common/Header.h"
#include "io/HalvexReader.h"
#include "io/VisitTrie.h"
#include "registry/ConfigWire.h"

namespace halvex::python {

namespace {

using core::common::ConfigWire;
using core::common::HalvexHeader;
using core::io::HalvexReader;

// Exposes the parsed form of a serialized buffer to Python, along with two ways to get it. Both
// overloads of read end in readBuffer: the bytes one after toVector has made a vector of the
// argument, the path one after wholeBufferFile has loaded the file, with the texts below as the
// starts of its error messages. The HalvexReader that comes back hands out its HalvexHeader
// through a property. Enum, header and reader are registered in that order, so that the getter
// signatures can name the types bound before them.
constexpr FileTexts kReadTexts = {"Failed to open file: ", "tellg() failed for: ", "Failed to read entire file: "};

// Both callers pass a temporary that is gone once the call ends, so the returned reader must not
// point into buffer.
HalvexReader readBuffer(const std::vector<uint8_t>& buffer) {
  HalvexReader reader;
  reader.read(buffer);
  return reader;
}

// Alternative index of the trie moved out of the reader, -1 when it holds no root.
int takeTrieIndex(HalvexReader& reader) {
  const core::io::HalvexType trie = reader.takeTrie();
  // Stays -1 when visitTrie does not call the visitor.
  int index = -1;
  // The visitor takes row by value so that decltype(row) is a plain class type whose kAlternative
  // can be named; with a reference parameter the :: would not compile.
  core::io::visitTrie(trie, [&index](auto row, const auto&) {
    index = static_cast<int>(decltype(row)::kAlternative);
  });
  return index;
}

// config goes through a cast, so the text shows the enum's number and not its name.
std::string headerText(const HalvexHeader& h) {
  return "<HalvexHeader version=" + std::to_string(h.version) +
         " config=" + std::to_string(static_cast<unsigned>(h.config)) +
         " payload_length=" + std::to_string(h.payload_length) + " trie_count=" + std::to_string(h.trie_count) +
         ">";
}

void bindConfigWire(py::module_& m) {
  // export_values also puts the entries into the module itself, so Config_1D_Fast resolves there
  // with or without the ConfigWire prefix.
  py::enum_<ConfigWire>(m, "ConfigWire", "Halvex configuration types")
      .value("Config_1D_Tiny", ConfigWire::Config_1D_Tiny)
      .value("Config_1D_Fast", ConfigWire::Config_1D_Fast)
      .value("Config_1D_Precise", ConfigWire::Config_1D_Precise)
      .value("Config_2D_Fast", ConfigWire::Config_2D_Fast)
      .value("Config_2D_Precise", ConfigWire::Config_2D_Precise)
      .value("Config_3D_Fast", ConfigWire::Config_3D_Fast)
      .value("Config_3D_Precise", ConfigWire::Config_3D_Precise)
      .value("Config_4D_Fast", ConfigWire::Config_4D_Fast)
      .value("Config_4D_Precise", ConfigWire::Config_4D_Precise)
      .export_values();
}

void bindHeader(py::module_& m) {
  using core::common::configParams;
  // No constructor is bound, so Python cannot create a header itself. dims, m_width,
  // precision_bits and node_width are worked out through configParams on each access, and the
  // braces in unsigned{...} refuse a narrowing conversion at compile time.
  py::class_<HalvexHeader>(m, "HalvexHeader", "Parsed Halvex header")
      .def_readonly("version", &HalvexHeader::version, "Format version")
      .def_readonly("header_length", &HalvexHeader::header_length, "Header length in bytes")
      .def_property_readonly(
          "config", [](const HalvexHeader& h) { return h.config; }, "Configuration enum")
      .def_property_readonly(
          "data_types", [](const HalvexHeader& h) { return h.data_types; }, "Array of data type")
      .def_readonly("payload_length", &HalvexHeader::payload_length, "Length of the payload in bytes")
      .def_readonly("trie_count", &HalvexHeader::trie_count, "Total count in trie")
      .def_readonly("pos_inf_count", &HalvexHeader::pos_inf_count)
      .def_readonly("neg_inf_count", &HalvexHeader::neg_inf_count)
      .def_readonly("pos_zero_count", &HalvexHeader::pos_zero_count)
      .def_readonly("neg_zero_count", &HalvexHeader::neg_zero_count)
      .def_readonly("nan_count", &HalvexHeader::nan_count)
      .def_property_readonly(
          "dims", [](const HalvexHeader& h) { return unsigned{configParams(h).dims}; },
          "Number of dimensions in the Halvex, derived from the configuration.")
      .def_property_readonly(
          "m_width", [](const HalvexHeader& h) { return unsigned{configParams(h).m_width}; },
          "Number of Magnitude Bits")
      .def_property_readonly(
          "precision_bits", [](const HalvexHeader& h) { return unsigned{configParams(h).precision_bits}; },
          "Number of Precision bits")
      .def_property_readonly(
          "node_width", [](const HalvexHeader& h) { return unsigned{configParams(h).node_width}; },
          "Top Level Node width")
      .def("__repr__", &headerText);
}

void bindReader(py::module_& m) {
  // The header getter spells out its reference return type because the lambda would otherwise
  // return a copy; reference_internal then keeps the reader alive while Python holds the header.
  py::class_<HalvexReader>(m, "HalvexReader", "Reader for Halvex serialized buffers")
      .def_property_readonly(
          "dims", [](const HalvexReader& r) { return r.getDims(); }, "Number of dimensions contained in the buffer.")
      .def_property_readonly(
          "bit_length", [](const HalvexReader& r) { return r.getBitLength(); }, "Bit length used by Halvex")
      .def_property_readonly("type", &takeTrieIndex, "Active HalvexType alternative index (-1 if empty).")
      .def_property_readonly(
          "header", [](const HalvexReader& r) -> const HalvexHeader& { return r.getHeader(); },
          py::return_value_policy::reference_internal, "Parsed Halvex header.");
}

}  // namespace

void register_io_bindings(py::module_& m) {
  bindConfigWire(m);
  bindHeader(m);
  bindReader(m);
  m.def(
      "read", [](const py::bytes& buffer) { return readBuffer(toVector(buffer)); }, py::arg("buffer"),
      "Parse a serialized Halvex buffer (bytes) and return a new HalvexReader.");
  // Must come after the bytes overload: pybind11 tries overloads in order and its std::string
  // conversion accepts bytes too, so with the order swapped read(data) would take the buffer's
  // content as a file name.
  m.def(
      "read",
      [](const std::string& path) {
        return readBuffer(wholeBufferFile(path, core::io::AcceptedFiles::kAnyButDirectory, kReadTexts));
      },
      py::arg("path"),
      "Read a serialized Halvex file from disk and return a new HalvexReader.");
}

}  // namespace halvex::python
