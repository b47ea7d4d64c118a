/*
 * Declares, in the global namespace, the functions whose addresses the table rows store as
 * generate, which is why the rows write them with a leading double colon.
 */
#pragma once
// The generation function of each configuration, as the configuration table names them (defined with their
// generators under schema/).

#include <cstdint>
#include <vector>

#include "common/QuenArray.h"

// A row deduces the type of its generate member from the declaration here, so changing a parameter
// list also changes the pointer type that users of the row see.
std::vector<uint8_t> generate_1DxT(const QuenArray& array, bool default_mode);
std::vector<uint8_t> generate_1DxF(const QuenArray& array, bool default_mode);
std::vector<uint8_t> generate_1DxP(const QuenArray& array, bool default_mode);
// One array per dimension, dim1 first: code calling through a row must pass as many arrays as its
// kDims, here two, then the mode.
std::vector<uint8_t> generate_2DxF(const QuenArray& dim1, const QuenArray& dim2, bool default_mode);
std::vector<uint8_t> generate_2DxP(const QuenArray& dim1, const QuenArray& dim2, bool default_mode);
std::vector<uint8_t> generate_3DxF(const QuenArray& dim1, const QuenArray& dim2, const QuenArray& dim3,
                                   bool default_mode);
std::vector<uint8_t> generate_3DxP(const QuenArray& dim1, const QuenArray& dim2, const QuenArray& dim3,
                                   bool default_mode);
std::vector<uint8_t> generate_4DxF(const QuenArray& dim1, const QuenArray& dim2, const QuenArray& dim3,
                                   const QuenArray& dim4, bool default_mode);
std::vector<uint8_t> generate_4DxP(const QuenArray& dim1, const QuenArray& dim2, const QuenArray& dim3,
                                   const QuenArray& dim4, bool default_mode);
