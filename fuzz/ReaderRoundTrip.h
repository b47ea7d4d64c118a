#pragma once
// Writers and readers of the nine public configurations, by root type, for the fuzz target and its seeds.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "serdes/trie1d/1DxF.h"
#include "serdes/trie1d/1DxP.h"
#include "serdes/trie1d/1DxT.h"
#include "serdes/trie2d/2DxF.h"
#include "serdes/trie2d/2DxP.h"
#include "serdes/trie3d/3DxF.h"
#include "serdes/trie3d/3DxP.h"
#include "serdes/trie4d/4DxF.h"
#include "serdes/trie4d/4DxP.h"

namespace halvex_fuzz {

using Bytes = std::vector<uint8_t>;

// Whole payload (subtrees and end marker) of a root.
inline void writePayload(const TrieNode13& r, Bytes& o) { serialize_1DxT(r, o, true); }
inline void writePayload(const TrieNode16& r, Bytes& o) { serialize_1DxF(r, o, true); }
inline void writePayload(const TrieNode20& r, Bytes& o) { serialize_1DxP(r, o, true); }
inline void writePayload(const Root2DxF& r, Bytes& o) { serialize_2DxF(r, o, true); }
inline void writePayload(const Root2DxP& r, Bytes& o) { serialize_2DxP(r, o, true); }
inline void writePayload(const Root3DxF& r, Bytes& o) { serialize_3DxF(r, o, true); }
inline void writePayload(const Root3DxP& r, Bytes& o) { serialize_3DxP(r, o, true); }
inline void writePayload(const Root4DxF& r, Bytes& o) { serialize_4DxF(r, o, true); }
inline void writePayload(const Root4DxP& r, Bytes& o) { serialize_4DxP(r, o, true); }

// The root reader of a configuration, chosen by the root type.
template <class RootT>
std::unique_ptr<RootT> readPayload(const Bytes& b, size_t& p) {
  if constexpr (std::is_same_v<RootT, TrieNode13>) return deserialize_1DxT(b, p, true);
  else if constexpr (std::is_same_v<RootT, TrieNode16>) return deserialize_1DxF(b, p);
  else if constexpr (std::is_same_v<RootT, TrieNode20>) return deserialize_1DxP(b, p);
  else if constexpr (std::is_same_v<RootT, Root2DxF>) return deserialize_2DxF(b, p);
  else if constexpr (std::is_same_v<RootT, Root2DxP>) return deserialize_2DxP(b, p);
  else if constexpr (std::is_same_v<RootT, Root3DxF>) return deserialize_3DxF(b, p);
  else if constexpr (std::is_same_v<RootT, Root3DxP>) return deserialize_3DxP(b, p);
  else if constexpr (std::is_same_v<RootT, Root4DxF>) return deserialize_4DxF(b, p);
  else return deserialize_4DxP(b, p);
}

}  // namespace halvex_fuzz
