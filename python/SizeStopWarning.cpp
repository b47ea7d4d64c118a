#include "SizeStopWarning.h"

#include <string>

#include <pybind11/warnings.h>

namespace halvex::python {

void warnSizeStop(const char* what, int64_t rows_kept, int64_t rows_given) {
  const std::string message = std::string(what) + " stopped at the trie size limit: " + std::to_string(rows_kept) +
                              " of " + std::to_string(rows_given) + " rows kept";
  // Stack level 1: the Python line that called the generate function.
  pybind11::warnings::warn(message.c_str(), PyExc_RuntimeWarning, 1);
}

}  // namespace halvex::python
