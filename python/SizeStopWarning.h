#pragma once
// Generation calls that tell the caller about rows dropped at the trie size limit: the partial buffer is
// returned as always, with a RuntimeWarning "<what> stopped at the trie size limit: <kept> of <given> rows kept".
// Under warnings.simplefilter("error") the warning is raised instead and no buffer is returned.

#include <cstdint>
#include <vector>

#include <pybind11/pybind11.h>

#include "Bytes.h"
#include "schema/SizeStopRecord.h"

namespace halvex::python {

// Issues the warning (throws py::error_already_set when the warning filters turn it into an exception).
void warnSizeStop(const char* what, int64_t rows_kept, int64_t rows_given);

// Runs `generate` (returning the buffer), then warns if that run stopped at the size limit.
template <class Generate>
pybind11::bytes generateReportingStop(const char* what, int64_t rows_given, Generate&& generate) {
  core::schema::clearSizeStop();
  const std::vector<uint8_t> buffer = generate();
  const auto rows_kept = core::schema::takeSizeStop();
  pybind11::bytes out = toBytes(buffer);
  if (rows_kept) warnSizeStop(what, *rows_kept, rows_given);
  return out;
}

}  // namespace halvex::python
