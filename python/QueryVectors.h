#pragma once
// The result lists of the one-dimensional queries cross to Python as bound vector types, not as lists.

#include <vector>

#include <pybind11/pybind11.h>

#include "minmax/MinMax.h"
#include "topk/TopK.h"

PYBIND11_MAKE_OPAQUE(std::vector<halvex::query::topk::TopKResult>)
PYBIND11_MAKE_OPAQUE(std::vector<halvex::query::minmax::MinMaxResult>)
