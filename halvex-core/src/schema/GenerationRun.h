#pragma once
// The frame shared by every generation run: trace ID, six progress lines, fill, output step.
//
// A configuration plugs in through a policy: its table row (Root, kName, kWire, kDims, write) plus the fill.
//   struct Policy : registry::ConfigRow<0x11> {
//     static std::unique_ptr<Root> fill(const QuenArray* const* arrays, SpecialValueCounts& counts,
//                                       uint64_t& trie_size, bool default_mode);
//     // or, for fills that hand the counters on to countSpecialTLE, by reference to their owning pointer:
//     static std::unique_ptr<Root> fill(const QuenArray* const* arrays, std::unique_ptr<SpecialValueCounts>& counts,
//                                       uint64_t& trie_size, bool default_mode);
//     static void serialize(const Root& root, std::vector<uint8_t>& out) { write(root, out); }
//   };
//   return runGeneration<Policy>(arrays, default_mode, HALVEX_LOG_SITE("generate_2DxP"));
//
// The six progress lines carry the site the generator's unit hands in.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "common/Header.h"
#include "common/Logger.h"
#include "common/QuenArray.h"
#include "common/SpecialValueCounts.h"
#include "common/TraceId.h"
#include "registry/ConfigWire.h"

namespace halvex::core::schema {

// Calls f(typed pointers...) once, after one visit per array: dim1 outermost.
template <class F>
decltype(auto) dispatchTypes(F&& f, const QuenArray& a) {
  return a.visit([&](auto pa) { return f(pa); });
}
template <class F>
decltype(auto) dispatchTypes(F&& f, const QuenArray& a, const QuenArray& b) {
  return a.visit([&](auto pa) { return b.visit([&](auto pb) { return f(pa, pb); }); });
}
template <class F>
decltype(auto) dispatchTypes(F&& f, const QuenArray& a, const QuenArray& b, const QuenArray& c) {
  return a.visit(
      [&](auto pa) { return b.visit([&](auto pb) { return c.visit([&](auto pc) { return f(pa, pb, pc); }); }); });
}
template <class F>
decltype(auto) dispatchTypes(F&& f, const QuenArray& a, const QuenArray& b, const QuenArray& c,
                             const QuenArray& d) {
  return a.visit([&](auto pa) {
    return b.visit([&](auto pb) {
      return c.visit([&](auto pc) { return d.visit([&](auto pd) { return f(pa, pb, pc, pd); }); });
    });
  });
}

// Element conversion of the row loops.
template <class T>
inline double toDouble(T v) {
  return static_cast<double>(v);
}

// Progress lines of a run, under the generator's site (out of line: kept away from the row loops).
void logRunStart(const common::SourceLoc& site, const std::string& trace_id, const char* name,
                 const QuenArray* const* arrays, int dims, bool default_mode);
void logFillDone(const common::SourceLoc& site, const std::string& trace_id, const char* name, int dims,
                 uint64_t trie_size);
void logRunEnd(const common::SourceLoc& site, const std::string& trace_id, const char* name);

// Header, reserve, payload, patch.
template <class Policy>
std::vector<uint8_t> buildBuffer(const typename Policy::Root& root, const SpecialValueCounts& counts,
                                 uint64_t trie_size) {
  const common::HalvexHeader header =
      common::makeHeader(Policy::kWire, 0, 0, counts.pos_inf_count, counts.neg_inf_count, counts.pos_zero_count,
                         counts.neg_zero_count, counts.nan_count);
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(trie_size) + common::kHeaderLength);
  common::writeHeader(header, out);
  const size_t start = out.size();
  Policy::serialize(root, out);
  common::patchHeader(out, out.size() - start);
  return out;
}

template <class Policy>
std::vector<uint8_t> runGeneration(const QuenArray* const* arrays, bool default_mode, const common::SourceLoc& site) {
  const std::string trace_id = common::generateTraceId();
  logRunStart(site, trace_id, Policy::kName, arrays, Policy::kDims, default_mode);
  uint64_t trie_size = 0;
  auto counts = std::make_unique<SpecialValueCounts>();
  auto root = [&] {
    if constexpr (std::is_invocable_v<decltype(&Policy::fill), const QuenArray* const*,
                                      std::unique_ptr<SpecialValueCounts>&, uint64_t&, bool>)
      return Policy::fill(arrays, counts, trie_size, default_mode);
    else
      return Policy::fill(arrays, *counts, trie_size, default_mode);
  }();
  logFillDone(site, trace_id, Policy::kName, Policy::kDims, trie_size);
  std::vector<uint8_t> out = buildBuffer<Policy>(*root, *counts, trie_size);
  logRunEnd(site, trace_id, Policy::kName);
  return out;
}

}  // namespace halvex::core::schema
