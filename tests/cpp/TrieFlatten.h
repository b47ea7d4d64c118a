#pragma once
// A trie flattened into the count of every slot on every path: {root slot, level-1 slot, ...} -> count, with
// the presence/count/child invariants it breaks. Needs no test framework (the fuzz targets use it too).
//
//   auto flat = bruteforce::flatten(*root);
//   EXPECT_TRUE(flat.faults.empty());

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bruteforce {

using Path = std::vector<uint32_t>;
using PathCounts = std::map<Path, uint64_t>;

struct Flat {
  PathCounts paths;
  std::vector<std::string> faults;  // broken presence/count/child invariants, by path
};

inline std::string pathText(const Path& p) {
  std::string s;
  for (auto v : p) s += (s.empty() ? "" : "/") + std::to_string(v);
  return s;
}

template <class NodeT>
void flattenInto(const NodeT& node, Path& prefix, Flat& out) {
  for (std::size_t i = 0; i < NodeT::kSlots; ++i) {
    const bool present = node.present(i);
    bool child = false;
    if constexpr (NodeT::kHasChildren) child = node.child[i] != nullptr;
    if (!present && node.counts[i] == 0 && !child) continue;  // nothing on this path
    prefix.push_back(static_cast<uint32_t>(i));
    if (present && node.counts[i] == 0) out.faults.push_back("present without count at " + pathText(prefix));
    if (!present && node.counts[i] != 0) out.faults.push_back("count without presence at " + pathText(prefix));
    if (present || node.counts[i] != 0) out.paths[prefix] = node.counts[i];
    if constexpr (NodeT::kHasChildren) {
      if (child) {
        if (!present) out.faults.push_back("child under an absent slot at " + pathText(prefix));
        flattenInto(*node.child[i], prefix, out);
      }
    }
    prefix.pop_back();
  }
}

template <class NodeT>
Flat flatten(const NodeT& root) {
  Flat out;
  Path prefix;
  flattenInto(root, prefix, out);
  return out;
}

}  // namespace bruteforce
