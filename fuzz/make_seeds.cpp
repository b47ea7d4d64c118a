// Writes the seed corpus of fuzz_reader into a directory: small valid tries of every public configuration,
// each as "cfg-XX" (configuration byte, then the payload) and "buf-XX" (the complete buffer).
//
//   make_seeds <corpus-dir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ReaderRoundTrip.h"
#include "TriePaths.h"
#include "common/Header.h"
#include "registry/ConfigWire.h"

using ::halvex::core::serdes::makeZeroNode;

namespace {

using halvex::core::common::ConfigWire;
using halvex_fuzz::Bytes;
using payload_test::addPath;
using payload_test::slotForMask;

std::string g_dir;
int g_written = 0;

void writeFile(const std::string& name, const Bytes& bytes) {
  std::ofstream out(g_dir + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s/%s\n", g_dir.c_str(), name.c_str());
    std::exit(1);
  }
  ++g_written;
}

void emit(ConfigWire wire, const Bytes& payload, const std::string& tag) {
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(wire));
  Bytes cfg = {static_cast<uint8_t>(wire)};
  cfg.insert(cfg.end(), payload.begin(), payload.end());
  writeFile("cfg-" + std::string(hex) + "-" + tag, cfg);

  Bytes buf;
  halvex::core::common::writeHeader(halvex::core::common::makeHeader(wire, 0, 0, 0, 0, 0, 0, 0), buf);
  buf.insert(buf.end(), payload.begin(), payload.end());
  halvex::core::common::patchHeader(buf, payload.size());
  writeFile("buf-" + std::string(hex) + "-" + tag, buf);
}

template <class RootT>
void emitTrie(ConfigWire wire, const RootT& root, const std::string& tag) {
  Bytes payload;
  halvex_fuzz::writePayload(root, payload);
  size_t pos = 0;
  if (!halvex_fuzz::readPayload<RootT>(payload, pos) || pos != payload.size()) {
    std::fprintf(stderr, "seed %02x-%s does not read back\n", static_cast<unsigned>(wire), tag.c_str());
    std::exit(1);
  }
  emit(wire, payload, tag);
}

// One-dimensional: a few keys along `levels` levels below the root (slots below 32 fit every level).
template <class RootT>
void emit1D(ConfigWire wire, std::size_t levels) {
  emitTrie(wire, *makeZeroNode<RootT>(), "empty");
  auto root = makeZeroNode<RootT>();
  for (std::size_t key : {3u, 7u, 200u}) {
    std::vector<std::size_t> path = {key};
    for (std::size_t k = 0; k < levels; ++k) path.push_back((key + 5 * k) % 32);
    addPath(*root, path);
    addPath(*root, path);
  }
  addPath(*root, std::vector<std::size_t>(levels + 1, 1));
  emitTrie(wire, *root, "rows");
}

// Two to four dimensions: a row per mask of one, two and every regular value (the last twice with different
// last chunks) and one with every value special.
template <class RootT, std::size_t D>
void emitND(ConfigWire wire) {
  emitTrie(wire, *makeZeroNode<RootT>(), "empty");
  auto root = makeZeroNode<RootT>();
  for (uint32_t mask : {0u, 1u, 3u, (1u << D) - 1, (1u << D) - 1}) {
    std::vector<std::size_t> path = {slotForMask<D>(mask)};
    for (int k = 0; k < __builtin_popcount(mask); ++k) path.push_back(static_cast<std::size_t>(9 + 11 * k));
    addPath(*root, path);
    if (mask == (1u << D) - 1) {
      path.back() += 1;
      addPath(*root, path);
    }
  }
  emitTrie(wire, *root, "rows");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus-dir>\n", argv[0]);
    return 2;
  }
  g_dir = argv[1];
  emit1D<TrieNode13>(ConfigWire::Config_1D_Tiny, 1);
  emit1D<TrieNode16>(ConfigWire::Config_1D_Fast, 1);
  emit1D<TrieNode20>(ConfigWire::Config_1D_Precise, 2);
  emitND<Root2DxF, 2>(ConfigWire::Config_2D_Fast);
  emitND<Root2DxP, 2>(ConfigWire::Config_2D_Precise);
  emitND<Root3DxF, 3>(ConfigWire::Config_3D_Fast);
  emitND<Root3DxP, 3>(ConfigWire::Config_3D_Precise);
  emitND<Root4DxF, 4>(ConfigWire::Config_4D_Fast);
  emitND<Root4DxP, 4>(ConfigWire::Config_4D_Precise);
  // Compact configurations pass the header and are refused.
  emit(halvex::core::common::kConfig3DxPc, Bytes{0xFF, 0xFF, 0xFF, 0xFF}, "refused");
  std::printf("%d seeds written to %s\n", g_written, g_dir.c_str());
  return 0;
}
