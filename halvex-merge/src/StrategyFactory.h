#pragma once
// One factory per configuration, defined in the unit that compiles its merge walk.

#include <memory>

#include "MergeStrategy.h"

namespace halvex::merge {

namespace dim1 {
std::unique_ptr<MergeStrategy> makeMerge1DxT();
std::unique_ptr<MergeStrategy> makeMerge1DxF();
std::unique_ptr<MergeStrategy> makeMerge1DxP();
}  // namespace dim1

namespace dim2 {
std::unique_ptr<MergeStrategy> makeMerge2DxF();
std::unique_ptr<MergeStrategy> makeMerge2DxP();
}  // namespace dim2

namespace dim3 {
std::unique_ptr<MergeStrategy> makeMerge3DxF();
std::unique_ptr<MergeStrategy> makeMerge3DxP();
}  // namespace dim3

namespace dim4 {
std::unique_ptr<MergeStrategy> makeMerge4DxF();
std::unique_ptr<MergeStrategy> makeMerge4DxP();
}  // namespace dim4

}  // namespace halvex::merge
