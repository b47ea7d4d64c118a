// GridScaling, IntervalKind, GridAxisSpec, GridInterval, GridCell, GridResult, GridQuery.

#include <cstdint>
#include <vector>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/typing.h>

#include "Bytes.h"
#include "NamedArg.h"
#include "Registrars.h"
#include "grid/GridQuery.h"

namespace halvex::python {

namespace {

using namespace query::grid;

// A grid result as Python holds it: its counts and partitions become Python lists on the first read, and every
// later read hands out those lists (converting all cells on each read made r.counts[i] cost the whole grid).
struct GridResultObject {
  // The C++ result stays the source for dims, shape and materialize_rows; the two objects below
  // only hold Python copies of parts of it.
  GridResult result;
  // Null until the first read of the property.
  py::object counts;
  py::object axis_intervals;
};

// The list held in `slot`, made from `values` on the first call (typed for the signature: list[int] ...).
template <class Typed, class Values>
Typed heldList(py::object& slot, const Values& values) {
  // The test is for a null object, not an empty list, so a result without cells is also converted
  // just once. Later reads return the same list, so a change made to it in Python shows up in them
  // but does not reach the C++ values.
  if (!slot) slot = py::cast(values);
  // Borrowing adds a reference for the caller while the slot keeps its own. Typed only shapes the
  // signature; the element types are not checked here.
  return py::reinterpret_borrow<Typed>(slot);
}

using CountList = py::typing::List<uint64_t>;
using IntervalLists = py::typing::List<py::typing::List<GridInterval>>;

// For a range of 1 to 100 in two steps, equal widths put the inner boundary at 50.5, and geometric
// steps put it at 10, before any alignment to bin edges.
constexpr const char* kGridScalingDoc = R"(
    How a grid query's per-axis range is divided into steps.

    Linear:         equal-width steps.
    Multiplicative: geometric (log-spaced) steps. Only valid when the
                    resolved finite interior of the axis is strictly positive.
    )";

constexpr const char* kIntervalKindDoc = R"(
    Kind of an output partition on a grid-query axis.

    Finite: a bounded interval on the real axis.
    NegInf: the (-inf, x) partition surfaced when min is -inf.
    PosInf: the (x, +inf) partition surfaced when max is +inf.
    )";

constexpr const char* kGridAxisSpecDoc = R"(
    One axis of a grid query: requested [min, max] range, number of
    partitions, and scaling. min may be -inf and max may be +inf to mean
    "start/end at the data extent" while surfacing the infinity as its
    own entry.
    )";

// By this rule a value of 4 lies outside a positive bin from 2 to 4 and belongs to the next one
// up, while -4 lies outside a negative bin from -4 to -2.
constexpr const char* kGridIntervalDoc = R"(
    One partition on one axis of a grid result. Bounds use the
    histogram's native inclusivity: positive bins are lower-inclusive
    ([lower, upper)), negative bins are upper-inclusive ((lower, upper]).
    is_edge marks a single bin that straddles the requested min or max.
    )";

constexpr const char* kGridCellDoc = R"(
    One materialized grid cell: one GridInterval per dimension plus its
    count.
    )";

// Row-major means the last axis varies fastest: with 3 and 4 partitions there are 12 counts, and
// cell (1, 2) is at index 1 * 4 + 2 = 6.
constexpr const char* kGridResultDoc = R"(
    Result of a grid query: per-axis partitions and a flat, row-major
    (mixed-radix) array of cell counts. counts size equals the product
    of the per-axis partition counts.
    )";

constexpr const char* kGridQueryDoc = R"(
    Grid query over a multi-dimensional Precise histogram buffer (2DxP,
    3DxP, or 4DxP). Subdivides the requested per-axis range into
    non-overlapping partitions aligned to internal bin edges and returns
    a count per grid cell. Other buffer configurations throw.
    )";

constexpr const char* kGetGridDoc = R"(
      Run the grid query.

      Args:
        axes (list[GridAxisSpec]): One spec per dimension; len(axes)
          must equal the buffer's dimensionality.
        max_cells (int): Cap on the projected output cell count.
          Defaults to 1,000,000.

      Returns:
        GridResult: Per-axis partitions and a flat row-major count array.

      Raises:
        ValueError: malformed axis specs.
        RuntimeError: unsupported buffer (e.g. 1D) or projected cell
          count exceeds max_cells.
      )";

}  // namespace

// Has to run before register_grid_axis_spec_bindings, whose constructor has a GridScaling default
// that pybind11 converts at definition time. export_values also puts the value names directly on
// the module.
void register_grid_enum_bindings(py::module_& m) {
  py::enum_<GridScaling>(m, "GridScaling", kGridScalingDoc)
      .value("Linear", GridScaling::Linear)
      .value("Multiplicative", GridScaling::Multiplicative)
      .export_values();
  py::enum_<IntervalKind>(m, "IntervalKind", kIntervalKindDoc)
      .value("Finite", IntervalKind::Finite)
      .value("NegInf", IntervalKind::NegInf)
      .value("PosInf", IntervalKind::PosInf)
      .export_values();
}

void register_grid_axis_spec_bindings(py::module_& m) {
  py::class_<GridAxisSpec> cls(m, "GridAxisSpec", kGridAxisSpecDoc);
  // Two constructors: one without arguments, and one that requires min, max and steps and falls
  // back to Linear scaling.
  cls.def(py::init<>())
      .def(initFrom<GridAxisSpec, FloatArg, FloatArg, UInt32Arg, GridScaling>(), py::arg("min"),
           py::arg("max"), py::arg("steps"), py::arg("scaling") = GridScaling::Linear);
  // The wrapper types stand in for the plain C++ field types here as in the constructor; scaling
  // is a registered enum and needs none.
  defField<FloatArg>(cls, "min", &GridAxisSpec::min);
  defField<FloatArg>(cls, "max", &GridAxisSpec::max);
  defField<UInt32Arg>(cls, "steps", &GridAxisSpec::steps);
  cls.def_readwrite("scaling", &GridAxisSpec::scaling);
}

// No constructor is bound and the fields are read-only, so Python code gets intervals from a query
// result and cannot build or alter them.
void register_grid_interval_bindings(py::module_& m) {
  py::class_<GridInterval>(m, "GridInterval", kGridIntervalDoc)
      .def_readonly("kind", &GridInterval::kind)
      .def_readonly("lower", &GridInterval::lower)
      .def_readonly("upper", &GridInterval::upper)
      .def_readonly("lower_inclusive", &GridInterval::lower_inclusive)
      .def_readonly("upper_inclusive", &GridInterval::upper_inclusive)
      .def_readonly("is_edge", &GridInterval::is_edge);
}

void register_grid_cell_bindings(py::module_& m) {
  py::class_<GridCell>(m, "GridCell", kGridCellDoc)
      .def_readonly("bounds", &GridCell::bounds)
      .def_readonly("count", &GridCell::count);
}

// The Python class GridResult is bound to GridResultObject, not to the C++ GridResult. The two
// list getters take it by non-const reference because the first read fills a slot, while shape and
// materialize_rows compute their answer on each call.
void register_grid_result_bindings(py::module_& m) {
  py::class_<GridResultObject>(m, "GridResult", kGridResultDoc)
      .def_property_readonly("dims", [](const GridResultObject& r) { return r.result.dims; })
      .def_property_readonly("axis_intervals",
                             [](GridResultObject& r) {
                               return heldList<IntervalLists>(r.axis_intervals, r.result.axis_intervals);
                             })
      .def_property_readonly("counts",
                             [](GridResultObject& r) { return heldList<CountList>(r.counts, r.result.counts); })
      .def("shape", [](const GridResultObject& r) { return r.result.shape(); }, "Number of partitions on each axis.")
      .def(
          "materialize_rows", [](const GridResultObject& r) { return r.result.materializeRows(); },
          "Expand the flat count array into one GridCell per cell (including empty cells).");
}

// The query is built from a copy of the bytes and returned by value from the factory, so GridQuery
// has to stay movable or copyable.
void register_grid_query_bindings(py::module_& m) {
  py::class_<GridQuery>(m, "GridQuery", kGridQueryDoc)
      .def(py::init([](const py::bytes& buffer) { return GridQuery(toVector(buffer)); }), py::arg("buffer"))
      .def(
          "get_grid",
          [](const GridQuery& q, const ListArg<GridAxisSpec>& axes, UInt64Arg max_cells) {
            // Both slots start null, so a caller who never reads counts or axis_intervals does not
            // pay for turning them into lists.
            return GridResultObject{q.getGrid(axes.value, max_cells.value), {}, {}};
          },
          py::arg("axes"), py::arg("max_cells") = uint64_t{1000000}, kGetGridDoc);
}

}  // namespace halvex::python
