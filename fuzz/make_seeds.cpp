// Writes the seed corpus of the fuzz targets into a directory: small valid tries of every public configuration,
// each as "cfg-XX" (configuration byte, then the payload) and "buf-XX" (the complete buffer), and per
// configuration a "cfg-XX-pair" whose payload is followed by the payload of a second, partly overlapping trie,
// a "cfg-XX-big", the same with counts of 2^31 along one path of the first trie, and a "buf-XX-limit", a
// complete buffer whose header counters sum with the merge target's good buffer's to exactly 2^32 - 1.
//
//   make_seeds <corpus-dir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzBuffers.h"
#include "ReaderRoundTrip.h"
#include "SeedTries.h"
#include "common/Header.h"
#include "registry/ConfigTable.h"
#include "registry/ConfigWire.h"

using ::halvex::core::serdes::makeZeroNode;

namespace {

using halvex::core::common::ConfigWire;
using halvex_fuzz::Bytes;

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

std::string hexOf(ConfigWire wire) {
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(wire));
  return hex;
}

void emitCfg(ConfigWire wire, const Bytes& payload, const std::string& tag) {
  Bytes cfg = {static_cast<uint8_t>(wire)};
  cfg.insert(cfg.end(), payload.begin(), payload.end());
  writeFile("cfg-" + hexOf(wire) + "-" + tag, cfg);
}

void emit(ConfigWire wire, const Bytes& payload, const std::string& tag) {
  emitCfg(wire, payload, tag);
  writeFile("buf-" + hexOf(wire) + "-" + tag, halvex_fuzz::withHeader(wire, payload));
}

template <class RootT>
Bytes payloadOf(ConfigWire wire, const RootT& root, const std::string& tag) {
  Bytes payload;
  halvex_fuzz::writePayload(root, payload);
  size_t pos = 0;
  if (!halvex_fuzz::readPayload<RootT>(payload, pos) || pos != payload.size()) {
    std::fprintf(stderr, "seed %02x-%s does not read back\n", static_cast<unsigned>(wire), tag.c_str());
    std::exit(1);
  }
  return payload;
}

template <class Row>
void emitRow() {
  using Root = typename Row::Root;
  emit(Row::kWire, payloadOf(Row::kWire, *makeZeroNode<Root>(), "empty"), "empty");
  const Bytes rows = payloadOf(Row::kWire, *halvex_fuzz::seedRoot<Row>(0), "rows");
  emit(Row::kWire, rows, "rows");
  const Bytes second = payloadOf(Row::kWire, *halvex_fuzz::seedRoot<Row>(1), "pair");
  for (const int first : {0, halvex_fuzz::kBig}) {
    Bytes pair = first == 0 ? rows : payloadOf(Row::kWire, *halvex_fuzz::seedRoot<Row>(first), "big");
    pair.insert(pair.end(), second.begin(), second.end());
    emitCfg(Row::kWire, pair, first == 0 ? "pair" : "big");
  }
  constexpr uint32_t kMax = 0xFFFFFFFFu;
  const halvex_fuzz::HeaderCounts& g = halvex_fuzz::kGoodCounts;
  writeFile("buf-" + hexOf(Row::kWire) + "-limit",
            halvex_fuzz::withHeader(Row::kWire, rows,
                                    {kMax - g.trie, kMax - g.pos_inf, kMax - g.neg_inf, kMax - g.pos_zero,
                                     kMax - g.neg_zero, kMax - g.nan}));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus-dir>\n", argv[0]);
    return 2;
  }
  g_dir = argv[1];
  for (uint8_t byte : halvex::core::registry::kConfigWires) {
    halvex::core::registry::visitConfig(static_cast<ConfigWire>(byte), [](auto row) {
      if constexpr (decltype(row)::kReadable) emitRow<decltype(row)>();
    });
  }
  // Compact configurations pass the header and are refused.
  emit(halvex::core::common::kConfig3DxPc, Bytes{0xFF, 0xFF, 0xFF, 0xFF}, "refused");
  std::printf("%d seeds written to %s\n", g_written, g_dir.c_str());
  return 0;
}
