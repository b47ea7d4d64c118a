// Golden table: the bytes of generated buffers, the generators' log lines, and what the reader makes of
// truncated and corrupted payloads (trie written back, log lines) stay exactly as recorded.
//
// Each row holds FNV-1a 64 hashes; a mismatch prints the value the code gives now.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <regex>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "LogCapture.h"
#include "io/HalvexReader.h"
#include "schema/trie1d/1DxF.h"
#include "schema/trie1d/1DxP.h"
#include "schema/trie1d/1DxT.h"
#include "schema/trie2d/2DxF.h"
#include "schema/trie2d/2DxP.h"
#include "schema/trie3d/3DxF.h"
#include "schema/trie3d/3DxP.h"
#include "serdes/trie1d/1DxF.h"
#include "serdes/trie1d/1DxP.h"
#include "serdes/trie1d/1DxT.h"
#include "serdes/trie2d/2DxF.h"
#include "serdes/trie2d/2DxP.h"
#include "serdes/trie3d/3DxF.h"
#include "serdes/trie3d/3DxP.h"
#include "serdes/trie4d/4DxF.h"
#include "serdes/trie4d/4DxP.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Pins the output of the buffer generators and the behaviour of HalvexReader by hashing both and
// comparing the hashes with recorded tables. Two tests build input columns from fixed formulas,
// find a generator by name through config(), run it with a log capture in place and compare buffer
// size, byte hash and log hash. The third test damages one small buffer per configuration in many
// ways and folds the result of each read into a single hash. Hashes depend on the order of the add
// calls, so reordering inputs, reads or folds changes them like a real change in output would.
// Views carry raw pointers, so the object owning the columns must outlive the generate call.
struct Fnv {
  uint64_t h = 1469598103934665603ull;
  void add(const uint8_t* p, size_t n) {
    // Unsigned multiplication wraps by definition, so the result is the same on every platform.
    // Raw bytes go in without a length: an empty buffer leaves h as it was, and two buffers added
    // in a row hash like their concatenation.
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  }
  void add(const Bytes& b) { add(b.data(), b.size()); }
  // The extra byte is the string's terminating NUL, which marks where it ends. Without it the log
  // lines "ab", "c" would hash the same as "a", "bc".
  void add(const std::string& s) { add(reinterpret_cast<const uint8_t*>(s.data()), s.size() + 1); }
  void add(uint64_t v) {
    // Feeds the low byte first by shifting rather than by reading memory, so the hash does not
    // depend on the machine's byte order.
    for (int i = 0; i < 8; ++i) h = (h ^ static_cast<uint8_t>(v >> (8 * i))) * 1099511628211ull;
  }
};

// Inputs: hand-picked edge values, then a deterministic spread over many binades and both signs.
enum class Input { Edges, Spread, Repeats };

std::vector<double> baseValues(Input input) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double dmax = std::numeric_limits<double>::max();
  const double denorm = std::numeric_limits<double>::denorm_min();
  switch (input) {
    case Input::Edges:
      // Position matters as well as content: column() rotates this list to make the other
      // dimensions, so inserting a value changes which values share a row in 2D and 3D and with it
      // the recorded hashes.
      return {nan, kInf, -kInf, 0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 1e-300, denorm, -denorm, 1e300, dmax, -dmax,
              3.14159, 1e-5, 123456.789, 2.0, 0.999999, 1.000001, 65535.0, 1e9, -7.25, 4e-3};
    case Input::Spread: {
      std::vector<double> v;
      // Fixed start value for a 64-bit linear congruential sequence; wrapping unsigned arithmetic
      // makes each run produce the same 3000 values.
      uint64_t s = 0x9E3779B97F4A7C15ull;
      for (int i = 0; i < 3000; ++i) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        // The remainder 0 to 80 minus 40 gives binary exponents from -40 to 40.
        const int e = static_cast<int>((s >> 33) % 81) - 40;
        // Twenty bits divided by 2^20 give a mantissa in [1, 2); bits 0x80000, for example, give
        // 1.5. With so few fraction bits, each finite value here also fits a float exactly.
        const double m = 1.0 + static_cast<double>((s >> 11) & 0xFFFFF) / 1048576.0;
        double x = std::ldexp(m, e);
        if ((s >> 62) & 1) x = -x;
        // Special values overwrite the computed one after the sign step, so they come out
        // positive: i = 97 becomes NaN, i = 194 becomes infinity. The zero rule on the next line
        // runs last and wins at i = 0, the one index below 3000 divisible by both 97 and 89.
        if (i % 97 == 0) x = (i % 2) ? nan : kInf;
        if (i % 89 == 0) x = 0.0;
        v.push_back(x);
      }
      return v;
    }
    case Input::Repeats: {
      // Three distinct values over 1005 rows, in long runs, so the generators see a column made
      // almost entirely of duplicates.
      std::vector<double> v(700, 1.5);
      v.insert(v.end(), 300, -0.25);
      v.insert(v.end(), 5, 1e6);
      return v;
    }
  }
  return {};
}

// Column k of a row set: the base values rotated so the dimensions differ.
std::vector<double> column(const std::vector<double>& base, int k) {
  std::vector<double> c(base.size());
  // Dimension 0 is the base itself. In dimension 1 of Edges, row 0 takes base[7] = 0.5 and so
  // pairs with the NaN of dimension 0. The modulo wraps the tail to the front, and an empty base
  // skips the loop, so there is no division by zero.
  for (size_t i = 0; i < base.size(); ++i) c[i] = base[(i + 7 * k) % base.size()];
  return c;
}

std::vector<float> asFloat(const std::vector<double>& v) { return std::vector<float>(v.begin(), v.end()); }
std::vector<int32_t> asInt32(const std::vector<double>& v) {
  std::vector<int32_t> out;
  for (double x : v) out.push_back(std::isfinite(x) && std::fabs(x) < 2e9 ? static_cast<int32_t>(x * 1000) : -5);
  return out;
}
std::vector<int64_t> asInt64(const std::vector<double>& v) {
  std::vector<int64_t> out;
  // The 9e15 limit keeps the product below about 6.93e17, well inside int64_t, so the cast is
  // defined. NaN, infinities and larger magnitudes become 1; fractions are cut off, so 1.5 gives
  // 115.
  for (double x : v) out.push_back(std::isfinite(x) && std::fabs(x) < 9e15 ? static_cast<int64_t>(x * 77) : 1);
  return out;
}

// Columns kept alive for the views; the element type of dimension k cycles with `mixed`.
struct Columns {
  std::vector<std::vector<double>> d;
  std::vector<std::vector<float>> f;
  std::vector<std::vector<int32_t>> i32;
  std::vector<std::vector<int64_t>> i64;
  std::vector<QuenArray> views;

  // All four element types are built for each dimension, whichever one the view ends up using. The
  // views point into the heap storage of the inner vectors, so a copy of a Columns object would
  // still have views into the original's data.
  Columns(Input input, int dims, bool mixed) {
    const auto base = baseValues(input);
    for (int k = 0; k < dims; ++k) {
      d.push_back(column(base, k));
      f.push_back(asFloat(d.back()));
      i32.push_back(asInt32(d.back()));
      i64.push_back(asInt64(d.back()));
    }
    const auto n = static_cast<int32_t>(base.size());
    for (int k = 0; k < dims; ++k) {
      // Without `mixed`, each dimension is Double. With it, dimension 0 is Double, 1 is Float, 2
      // is Int32 and 3 would be Int64; the configurations below stop at three dimensions.
      switch (mixed ? k % 4 : 0) {
        case 0: views.push_back({d[k].data(), n, Quen_dtype::Double}); break;
        case 1: views.push_back({f[k].data(), n, Quen_dtype::Float}); break;
        case 2: views.push_back({i32[k].data(), n, Quen_dtype::Int32}); break;
        default: views.push_back({i64[k].data(), n, Quen_dtype::Int64}); break;
      }
    }
  }
};

// The generate function of each configuration with its dimension count.
struct Config {
  const char* name;
  int dims;
  // Plain function pointer, which the lambdas in the table convert to because they capture
  // nothing. The vector must hold at least `dims` views, as the lambdas index it without a check;
  // the bool is the row's default_mode.
  Bytes (*generate)(const std::vector<QuenArray>&, bool);
};

const Config kConfigs[] = {
    {"1DxT", 1, [](const std::vector<QuenArray>& v, bool m) { return generate_1DxT(v[0], m); }},
    {"1DxF", 1, [](const std::vector<QuenArray>& v, bool m) { return generate_1DxF(v[0], m); }},
    {"1DxP", 1, [](const std::vector<QuenArray>& v, bool m) { return generate_1DxP(v[0], m); }},
    {"2DxF", 2, [](const std::vector<QuenArray>& v, bool m) { return generate_2DxF(v[0], v[1], m); }},
    {"2DxP", 2, [](const std::vector<QuenArray>& v, bool m) { return generate_2DxP(v[0], v[1], m); }},
    {"3DxF", 3, [](const std::vector<QuenArray>& v, bool m) { return generate_3DxF(v[0], v[1], v[2], m); }},
    {"3DxP", 3, [](const std::vector<QuenArray>& v, bool m) { return generate_3DxP(v[0], v[1], v[2], m); }},
};

// Returns a reference into the static table, so it stays valid for the whole run. A name missing
// from kConfigs throws, which turns a typo in a golden row into a test failure instead of a
// skipped row.
const Config& config(const std::string& name) {
  for (const auto& c : kConfigs)
    if (name == c.name) return c;
  throw std::runtime_error("no configuration " + name);
}

// Generation log lines without their trace IDs.
std::string maskTrace(const std::string& line) {
  // Matches 36 characters of lowercase hex digits and hyphens, the length of a UUID in text form.
  // Being static, the expression is compiled once and reused for each line; a line without a trace
  // ID comes back unchanged.
  static const std::regex kTrace("traceID: [0-9a-f-]{36}");
  return std::regex_replace(line, kTrace, "traceID: X");
}

// Whole payload of a root that was read back, so the tree the reader built is part of the hash.
void writePayload(const TrieNode13& r, Bytes& o) { serialize_1DxT(r, o, true); }
void writePayload(const TrieNode16& r, Bytes& o) { serialize_1DxF(r, o, true); }
void writePayload(const TrieNode20& r, Bytes& o) { serialize_1DxP(r, o, true); }
void writePayload(const Root2DxF& r, Bytes& o) { serialize_2DxF(r, o, true); }
void writePayload(const Root2DxP& r, Bytes& o) { serialize_2DxP(r, o, true); }
void writePayload(const Root3DxF& r, Bytes& o) { serialize_3DxF(r, o, true); }
void writePayload(const Root3DxP& r, Bytes& o) { serialize_3DxP(r, o, true); }
// No configuration above generates 4D buffers, but std::visit in foldRead instantiates its lambda
// for every alternative of the reader's variant. Each alternative other than std::monostate
// therefore needs an overload here, even if no test produces it, or the file does not compile.
void writePayload(const Root4DxF& r, Bytes& o) { serialize_4DxF(r, o, true); }
void writePayload(const Root4DxP& r, Bytes& o) { serialize_4DxP(r, o, true); }

// Reads `buffer` and folds the outcome into `fnv`: thrown text, alternative, null root, trie written back.
void foldRead(const Bytes& buffer, Fnv& fnv) {
  // A new reader for each buffer keeps one damaged read from influencing the next.
  halvex::core::io::HalvexReader reader;
  try {
    reader.read(buffer);
  } catch (const std::exception& e) {
    // The message text is part of the hash, so rewording an exception in the reader changes the
    // recorded outcome. After a throw nothing is taken from the reader.
    fnv.add(std::string("throw:") + e.what());
    return;
  }
  auto trie = reader.takeTrie();
  // The index goes in ahead of the payload, so two alternatives that write back equal bytes still
  // differ. It also ties the hashes to the order of the variant's alternatives.
  fnv.add(static_cast<uint64_t>(trie.index()));
  std::visit(
      [&fnv](const auto& alt) {
        // std::monostate has neither a null test nor a payload, so this branch must be dropped at
        // compile time for it; its outcome is the index alone.
        if constexpr (!std::is_same_v<std::decay_t<decltype(alt)>, std::monostate>) {
          if (!alt) {
            // Keeps a null root distinct from a trie that writes back no bytes, which would add
            // nothing to the hash.
            fnv.add(std::string("null"));
            return;
          }
          Bytes out;
          writePayload(*alt, out);
          fnv.add(out);
        }
      },
      trie);
}

struct GoldenRow {
  const char* config;
  Input input;
  // The 2D Spread rows record the same hashes with and without this flag: the second column is
  // then Float, and the Spread values survive that conversion exactly. The 3D rows differ because
  // their third column becomes Int32, which scales and truncates.
  bool mixed;
  bool default_mode;
  uint64_t size;
  uint64_t bytes;  // hash of the whole buffer
  uint64_t log;    // hash of the generation's log lines (trace IDs masked)
};

// clang-format off
const GoldenRow kGolden[] = {
    {"1DxT", Input::Edges, false, true, 261, 0xc0729483df485c94ull, 0x8554b789cc174ac0ull},
    {"1DxT", Input::Edges, false, false, 261, 0x80a55afa08279a27ull, 0x1afe7962fb706d42ull},
    {"1DxT", Input::Spread, false, true, 1854, 0x2cf169c4f9b6b916ull, 0x9bacdf26456adae8ull},
    {"1DxT", Input::Spread, false, false, 1670, 0x5150873d160b6da3ull, 0xd6ff88630a7aa3bcull},
    {"1DxT", Input::Repeats, false, true, 122, 0x1aa344a15d0137ffull, 0x84b62c3542273da2ull},
    {"1DxT", Input::Repeats, false, false, 122, 0xfdc628efbe7ffd98ull, 0xd592ad24f6098cc6ull},
    {"1DxF", Input::Edges, false, true, 669, 0xa572909aad1ac665ull, 0x679be9d540e8cf6eull},
    {"1DxF", Input::Edges, false, false, 669, 0x13943418f631e9d1ull, 0x5c1c055fe1cb12f8ull},
    {"1DxF", Input::Spread, false, true, 4998, 0xa9b5935a2b79bad8ull, 0x88cc4d85d09df2d0ull},
    {"1DxF", Input::Spread, false, false, 4413, 0x98fa258b11f3973eull, 0xd720de8daa7c19feull},
    {"1DxF", Input::Repeats, false, true, 194, 0x41c590fa8948d195ull, 0x530a03535cbb70beull},
    {"1DxF", Input::Repeats, false, false, 194, 0xb729df8714ec9d6eull, 0xa64051064c16a3baull},
    {"1DxP", Input::Edges, false, true, 451, 0x0e510f9dce1fad1aull, 0xe29c594758f09416ull},
    {"1DxP", Input::Edges, false, false, 451, 0x32da21d41f89a448ull, 0xe6ec5a433e511d28ull},
    {"1DxP", Input::Spread, false, true, 21220, 0x2aca0d0a58fa63beull, 0xcc851698afd963d8ull},
    {"1DxP", Input::Spread, false, false, 20736, 0xdcc32c7282e4e905ull, 0x721dbdc5d75dbaa2ull},
    {"1DxP", Input::Repeats, false, true, 154, 0x3ab4aad746b0495eull, 0xb41262d5f6a12046ull},
    {"1DxP", Input::Repeats, false, false, 154, 0xef64ca6ded777ee5ull, 0xa4b6968ce1aa2c4aull},
    {"2DxF", Input::Edges, false, true, 1120, 0x14a9849b3073137cull, 0x81db9acfe8eddbbaull},
    {"2DxF", Input::Edges, false, false, 1120, 0xeade6d37a1f6a11full, 0xe643658fa8fa167cull},
    {"2DxF", Input::Spread, false, true, 26986, 0x4bb26d6820b633d3ull, 0xf7c502198331aa3aull},
    {"2DxF", Input::Spread, false, false, 26798, 0x274b7d723f5030d7ull, 0xc3183a3609993dbcull},
    {"2DxF", Input::Spread, true, true, 26986, 0x4bb26d6820b633d3ull, 0xf7c502198331aa3aull},
    {"2DxF", Input::Spread, true, false, 26798, 0x274b7d723f5030d7ull, 0xc3183a3609993dbcull},
    {"2DxF", Input::Repeats, false, true, 412, 0x93415300266419baull, 0xf7541a92d74e4f36ull},
    {"2DxF", Input::Repeats, false, false, 412, 0x01e5d0aef393ab4cull, 0xac57dad7dfd1b9f0ull},
    {"2DxP", Input::Edges, false, true, 4096, 0x4b4f08d0486dc7bbull, 0xc8dfbd9c99878de6ull},
    {"2DxP", Input::Edges, false, false, 4096, 0x435000bec5b4e122ull, 0x1ac420faf232d3b4ull},
    {"2DxP", Input::Spread, false, true, 153914, 0x04bf5520d9a8f9f4ull, 0x1aa476b2200fc30eull},
    {"2DxP", Input::Spread, false, false, 148546, 0x403d6c59bd20f93eull, 0xd9d256b1ac96fd6cull},
    {"2DxP", Input::Spread, true, true, 153914, 0x04bf5520d9a8f9f4ull, 0x1aa476b2200fc30eull},
    {"2DxP", Input::Spread, true, false, 148546, 0x403d6c59bd20f93eull, 0xd9d256b1ac96fd6cull},
    {"2DxP", Input::Repeats, false, true, 1372, 0xaa5331c315067ea1ull, 0x6fe5edcbbfa5e148ull},
    {"2DxP", Input::Repeats, false, false, 1372, 0x680fd29a401e2041ull, 0x1516a2f27be22cfeull},
    {"3DxF", Input::Edges, false, true, 2062, 0x8f032c170a4e6132ull, 0x5a0472cdf2a04e36ull},
    {"3DxF", Input::Edges, false, false, 2062, 0xa66c036003dfe44eull, 0x9f47712cfb845288ull},
    {"3DxF", Input::Spread, false, true, 155476, 0x60859d901ef8497cull, 0x9c04e0d819a49d8eull},
    {"3DxF", Input::Spread, false, false, 155891, 0x7ce522275633d80eull, 0xff2cb2d0489b8f80ull},
    {"3DxF", Input::Spread, true, true, 112304, 0x40ad7b672c7ce424ull, 0x6911c1ccc7319168ull},
    {"3DxF", Input::Spread, true, false, 111683, 0x763f4816f365dbb7ull, 0x1fc69ec2e683b9fcull},
    {"3DxF", Input::Repeats, false, true, 949, 0xde42d7f223812cb4ull, 0x774146e062341f92ull},
    {"3DxF", Input::Repeats, false, false, 949, 0x7f57ad40d0baf255ull, 0x5b62566c3368f76aull},
    {"3DxP", Input::Edges, false, true, 7534, 0x03485c0252ab1f8bull, 0xd77d503175fc462eull},
    {"3DxP", Input::Edges, false, false, 7534, 0xf73f01d86af655c5ull, 0xdb647a5689707a68ull},
    {"3DxP", Input::Spread, false, true, 599207, 0x18edb28f4924866eull, 0xfd2010bcea4710c2ull},
    {"3DxP", Input::Spread, false, false, 591649, 0x45cf35c3b0495480ull, 0x6390d890823ac4d8ull},
    {"3DxP", Input::Spread, true, true, 459090, 0x45d04f168253e99cull, 0xf123f6d7fad0cbeaull},
    {"3DxP", Input::Spread, true, false, 453619, 0xc96f21d174449f4dull, 0x435fd62cb6efc69cull},
    {"3DxP", Input::Repeats, false, true, 3253, 0x3ac3efa28b264f0aull, 0x4b6e60d024d9f9e8ull},
    {"3DxP", Input::Repeats, false, false, 3253, 0xa9201f3337134240ull, 0x536e81a0b4d9b728ull},
};
// clang-format on

TEST(GoldenBuffers, GeneratedBytesAndLogLinesAreUnchanged) {
  for (const auto& row : kGolden) {
    const auto& c = config(row.config);
    // A named local rather than a temporary, because generate reads the columns through the views
    // it holds.
    Columns cols(row.input, c.dims, row.mixed);
    LogCapture capture(halvex::core::common::coreLogger(), "%l|%!|%v");
    const Bytes buffer = c.generate(cols.views, row.default_mode);
    Fnv bytes, log;
    bytes.add(buffer);
    for (const auto& line : capture.lines()) log.add(maskTrace(line));
    // Has to precede the checks, since it labels only failures reported later in the same scope.
    // The label ends with the loop iteration, and the EXPECT macros let the remaining rows run
    // after a mismatch.
    SCOPED_TRACE(std::string(row.config) + " input " + std::to_string(static_cast<int>(row.input)) +
                 (row.mixed ? " mixed" : "") + " mode " + std::to_string(row.default_mode));
    EXPECT_EQ(buffer.size(), row.size);
    EXPECT_EQ(bytes.h, row.bytes);
    EXPECT_EQ(log.h, row.log);
  }
}

struct DamageRow {
  const char* config;
  // One hash covers all reads of a configuration, so a mismatch tells which configuration changed
  // but not which read. For 1DxT, whose buffer has 261 bytes, that is 213 truncations, 636
  // single-byte changes and one extended buffer, 850 reads in all.
  uint64_t outcome;  // hash of every read's outcome and log lines
};

// clang-format off
const DamageRow kDamage[] = {
    {"1DxT", 0xb21434c87c4c050aull},
    {"1DxF", 0x9fbd887fdee98464ull},
    {"1DxP", 0xec9b2f8c3bccbef9ull},
    {"2DxF", 0x2d681d044cc07e2dull},
    {"2DxP", 0xf0ce8c7e21a24485ull},
    {"3DxF", 0x9155db4bc2c74014ull},
    {"3DxP", 0x1c00920a69ecd005ull},
};
// clang-format on

// Every truncation of a small buffer, and every payload byte set to 0x00, 0x01 and 0xFF, read back.
TEST(GoldenBuffers, ReaderOutcomesOnDamagedPayloadsAreUnchanged) {
  for (const auto& row : kDamage) {
    const auto& c = config(row.config);
    Columns cols(Input::Edges, c.dims, false);
    // Generated before the capture exists. The log lines hashed at the end of this loop do not
    // pass through maskTrace, so trace IDs from a generation among them would make the hash differ
    // from run to run.
    const Bytes good = c.generate(cols.views, true);
    Fnv fnv;
    LogCapture capture(halvex::core::common::coreLogger(), "%l|%!|%v");
    capture.clear();
    // The shortest prefix keeps 49 bytes, and the last step keeps the whole buffer, so the
    // undamaged read is part of the outcome too.
    for (size_t cut = 49; cut <= good.size(); ++cut) foldRead(Bytes(good.begin(), good.begin() + cut), fnv);
    for (size_t p = 49; p < good.size(); ++p) {
      for (uint8_t v : {uint8_t{0x00}, uint8_t{0x01}, uint8_t{0xFF}}) {
        // Starts again from the intact buffer, so exactly one position is touched per read. Where
        // the byte already equals v, the read simply repeats the undamaged case.
        Bytes bad = good;
        bad[p] = v;
        foldRead(bad, fnv);
      }
    }
    // Three surplus bytes after a complete buffer record how the reader treats trailing data.
    Bytes extra = good;
    extra.insert(extra.end(), {1, 2, 3});
    foldRead(extra, fnv);
    // Log lines are folded in after all read outcomes, so the hash fixes their overall order, not
    // which read wrote them.
    for (const auto& line : capture.lines()) fnv.add(line);
    SCOPED_TRACE(row.config);
    EXPECT_EQ(fnv.h, row.outcome);
  }
}

// ---- Large columns ---------------------------------------------------------------------------------------------
// Enough rows to take every generator through its counted-then-built paths. The columns come from bit patterns
// of a fixed sequence (no libm), so they are the same on every platform.

struct SplitMix {
  uint64_t state;
  // The splitmix64 step: the state advances by a constant and a mixed copy of it is returned. Only
  // shifts, XORs and wrapping unsigned arithmetic are used, so a seed gives the same sequence
  // everywhere.
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
};

double fromBits(uint64_t b) {
  double d;
  // Copying the bytes is the defined way to reinterpret them; a pointer cast would break the
  // aliasing rules. 0x3FF0000000000000, for instance, becomes 1.0.
  std::memcpy(&d, &b, sizeof d);
  return d;
}

// Near: exponents within a dozen binades of 1, the top `frac` fraction bits random, 1% NaN, 2% signed zeros,
// 0.2% infinities, 10% negative. Wide: any bit pattern (subnormals, infinities, NaN payloads, both signs).
enum class Spread { Near, Wide };

// The result depends only on the arguments. `frac` must lie in 0 to 52, because a larger value
// would make the shift count negative; Wide ignores it. `n` must not be negative, as it is
// converted to an unsigned size.
std::vector<double> patterns(Spread spread, int32_t n, uint64_t seed, int frac = 52) {
  SplitMix rng{seed};
  std::vector<double> out(static_cast<size_t>(n));
  for (auto& v : out) {
    const uint64_t r = rng.next();
    if (spread == Spread::Wide) {
      v = fromBits(r);
      continue;
    }
    const uint64_t pick = r % 1000;
    // The last digit of pick decides the sign, which gives one negative in ten. Within the special
    // ranges, pick 3 yields a NaN with its sign bit set, and 13 and 23 yield -0.0.
    const uint64_t sign = (pick % 10 == 3) ? 1ULL << 63 : 0;
    if (pick < 10) {
      v = fromBits(0x7FF8000000000001ULL | sign);
    } else if (pick < 30) {
      v = fromBits(sign);
    } else if (pick < 32) {
      v = fromBits(0x7FF0000000000000ULL | sign);
    } else {
      // Only ordinary values take a second draw, so changing a threshold above shifts the sequence
      // for all later elements, not just for those near the threshold.
      const uint64_t r2 = rng.next();
      // The top five bits, 0 to 31, are reduced to 0 to 24, giving biased exponents 1011 to 1035.
      // With the bias of 1023 that means 2^-12 to 2^12; the seven lowest exponents come up twice
      // as often, since 25 to 31 wrap onto them.
      const uint64_t e = 1011 + (r2 >> 59) % 25;
      // Shifting right and back left clears the low 52 - frac bits. With frac = 3 only eight
      // fractions remain, 1.0 to 1.875 in steps of 0.125, so a column has at most 200 distinct
      // ordinary magnitudes and many duplicates.
      const uint64_t f = frac == 0 ? 0 : (r2 & ((1ULL << 52) - 1)) >> (52 - frac) << (52 - frac);
      v = fromBits(sign | e << 52 | f);
    }
  }
  return out;
}

// One column of a large case: spread, seed, fraction bits kept, element type (ints scaled by `scale`).
struct ColumnSpec {
  Spread spread;
  uint64_t seed;
  int frac;
  Quen_dtype type;
  // Read only for the integer types. It decides how much survives truncation: with 100, the
  // smallest Near magnitude of 2^-12 becomes about 0.024 and ends up as 0.
  double scale;
};

// Fills just the vector that matches the requested type and points `view` into it. A copied object
// would have a view into the source's storage, so keep the original alive rather than copying it.
struct OwnedColumn {
  std::vector<double> d;
  std::vector<float> f;
  std::vector<int32_t> i32;
  std::vector<int64_t> i64;
  QuenArray view{};

  OwnedColumn(const ColumnSpec& s, int32_t n) {
    const auto v = patterns(s.spread, n, s.seed, s.frac);
    auto toInt = [&](double x) -> int64_t {
      const double y = x * s.scale;
      // y == y is false for NaN, and the bounds reject infinities and huge products, so the cast
      // is defined; all of these give 0. The remainder keeps results within int32_t: 4096 scaled
      // by 1e6 is 4096000000, which becomes 96000000. Negative inputs keep their sign.
      return y == y && y > -1e15 && y < 1e15 ? static_cast<int64_t>(y) % 2000000000 : 0;
    };
    switch (s.type) {
      case Quen_dtype::Double: d = v; view = {d.data(), n, s.type}; break;
      case Quen_dtype::Float: f.assign(v.begin(), v.end()); view = {f.data(), n, s.type}; break;
      case Quen_dtype::Int32:
        for (double x : v) i32.push_back(static_cast<int32_t>(toInt(x)));
        // Taken only once the loop has finished, because push_back may move the storage and leave
        // an earlier pointer dangling.
        view = {i32.data(), n, s.type};
        break;
      case Quen_dtype::Int64:
        for (double x : v) i64.push_back(toInt(x));
        view = {i64.data(), n, s.type};
        break;
    }
  }
};

struct LargeRow {
  const char* config;
  int32_t rows;
  // One entry per dimension, in the order the generator receives them. There must be at least as
  // many as the configuration's `dims`, which the test does not check.
  std::vector<ColumnSpec> columns;
  bool default_mode;
  uint64_t size;
  uint64_t bytes;
  // Can tell the two modes apart where the bytes do not: the 1DxF Int64 pair records the same
  // buffer hash for both modes but different log hashes.
  uint64_t log;
};

constexpr auto kF64 = Quen_dtype::Double;
constexpr auto kF32 = Quen_dtype::Float;
constexpr auto kI32 = Quen_dtype::Int32;
constexpr auto kI64 = Quen_dtype::Int64;
constexpr Spread kNear = Spread::Near;
constexpr Spread kWide = Spread::Wide;

// clang-format off
const LargeRow kLarge[] = {
    {"1DxT", 400000, {{kNear, 1, 52, kF64, 1}}, true, 4586, 0xd30e76dc964dc648ull, 0x2ed22b1541813da6ull},
    {"1DxT", 400000, {{kNear, 1, 52, kF64, 1}}, false, 3529, 0x86ba971fc4d3b9ceull, 0xf5dcae0a70da8b0ull},
    {"1DxT", 300000, {{kNear, 5, 52, kF32, 1}}, true, 4482, 0x3c06a288bf7a9187ull, 0xa99df2eebe9f9374ull},
    {"1DxT", 300000, {{kNear, 5, 52, kF32, 1}}, false, 3448, 0x2f06c367e58835e2ull, 0x520b9530aacbe6ecull},
    {"1DxF", 400000, {{kNear, 6, 52, kI64, 1e4}}, true, 4770, 0x7c34591fa3c03fe9ull, 0x79cba33d360aa7b2ull},
    {"1DxF", 400000, {{kNear, 6, 52, kI64, 1e4}}, false, 4770, 0x7c34591fa3c03fe9ull, 0x80dc06f585a53e72ull},
    {"1DxF", 300000, {{kWide, 2, 52, kF64, 1}}, true, 22321, 0xf135e0690e3174e1ull, 0x5acbc91d3295a0b8ull},
    {"1DxF", 300000, {{kWide, 2, 52, kF64, 1}}, false, 21030, 0x543e74b0d679b3acull, 0x546d093f7807ee82ull},
    {"1DxP", 400000, {{kNear, 3, 52, kF64, 1}}, true, 128860, 0xc3dfc693ce59161cull, 0x935fdf8db7f49b4aull},
    {"1DxP", 400000, {{kNear, 3, 52, kF64, 1}}, false, 107493, 0xb34f1cbc1875106eull, 0xec2a4fef3f2e0746ull},
    {"1DxP", 300000, {{kWide, 4, 52, kF64, 1}}, true, 144435, 0x36f76fb1ce25b853ull, 0x1190b57bafb062f6ull},
    {"1DxP", 300000, {{kWide, 4, 52, kF64, 1}}, false, 142482, 0x8dc4137cdc3b075bull, 0x3413715aac65b1eeull},
    {"2DxF", 400000, {{kNear, 7, 52, kF64, 1}, {kNear, 8, 52, kF64, 1}}, true, 25867, 0x1eec4a012f1bcdbfull, 0x89c65cd587862f10ull},
    {"2DxF", 400000, {{kNear, 7, 52, kF64, 1}, {kNear, 8, 52, kF64, 1}}, false, 27996, 0x9e00a23559e5e559ull, 0x70cd4fccc16171f6ull},
    {"2DxF", 200000, {{kNear, 13, 52, kI32, 100}, {kWide, 14, 52, kF64, 1}}, true, 41565, 0xf44a2fc4f6529e2aull, 0x849504130b4a5904ull},
    {"2DxF", 200000, {{kNear, 13, 52, kI32, 100}, {kWide, 14, 52, kF64, 1}}, false, 41720, 0x25244bcb4e9125baull, 0x36b5cea3fa327e2eull},
    {"2DxP", 400000, {{kNear, 9, 52, kF64, 1}, {kNear, 10, 52, kF64, 1}}, true, 530093, 0xc5fa60ce5ef7f63aull, 0xdc894f4926341bd4ull},
    {"2DxP", 400000, {{kNear, 9, 52, kF64, 1}, {kNear, 10, 52, kF64, 1}}, false, 349660, 0xb276c42bb359f5ddull, 0x58d3c7b28f023a78ull},
    {"2DxP", 50000, {{kWide, 11, 52, kF64, 1}, {kNear, 12, 52, kF32, 1}}, true, 352890, 0x2b616747d1d70763ull, 0xb41d8a43f08c30aeull},
    {"2DxP", 50000, {{kWide, 11, 52, kF64, 1}, {kNear, 12, 52, kF32, 1}}, false, 292013, 0x23c89685f99657f9ull, 0x3a3727c248d38246ull},
    {"3DxF", 300000, {{kNear, 15, 52, kF64, 1}, {kNear, 16, 52, kF64, 1}, {kNear, 17, 52, kF64, 1}}, true, 1000389, 0x800fa68965c3b486ull, 0x4dc8258de4006586ull},
    {"3DxF", 300000, {{kNear, 15, 52, kF64, 1}, {kNear, 16, 52, kF64, 1}, {kNear, 17, 52, kF64, 1}}, false, 1052841, 0x52e47ef9feeda5efull, 0x1a08224aa9b146b0ull},
    {"3DxF", 20000, {{kWide, 24, 52, kF32, 1}, {kNear, 25, 52, kI32, 1e3}, {kNear, 26, 52, kF64, 1}}, true, 113789, 0xb1fd607e0965618aull, 0x94d34ccd31846936ull},
    {"3DxF", 20000, {{kWide, 24, 52, kF32, 1}, {kNear, 25, 52, kI32, 1e3}, {kNear, 26, 52, kF64, 1}}, false, 113876, 0xfcaff6615a6202d5ull, 0xdf12f9e9ffa1e7e2ull},
    {"3DxP", 100000, {{kNear, 18, 3, kF64, 1}, {kNear, 19, 3, kF64, 1}, {kNear, 20, 2, kF64, 1}}, true, 7602528, 0xdc64548833388b5bull, 0x4f090762dcc9e6c2ull},
    {"3DxP", 100000, {{kNear, 18, 3, kF64, 1}, {kNear, 19, 3, kF64, 1}, {kNear, 20, 2, kF64, 1}}, false, 7027832, 0x2303291f927106b7ull, 0xee3e886d83804cc4ull},
    {"3DxP", 2000, {{kWide, 21, 52, kF64, 1}, {kNear, 22, 1, kI64, 1e6}, {kNear, 23, 1, kF32, 1}}, true, 318686, 0xc9d19889f972a55eull, 0xad997c2d00eb7d94ull},
    {"3DxP", 2000, {{kWide, 21, 52, kF64, 1}, {kNear, 22, 1, kI64, 1e6}, {kNear, 23, 1, kF32, 1}}, false, 314659, 0x6c4e8e20863cf2dfull, 0xc2cae5fb2a358268ull},
};
// clang-format on

TEST(GoldenBuffers, LargeColumnsGiveUnchangedBytesAndLogLines) {
  for (const auto& row : kLarge) {
    const auto& c = config(row.config);
    std::vector<OwnedColumn> owned;
    // Reserving the full count keeps the elements in place while later ones are added, so no
    // OwnedColumn is relocated after its view has been handed out.
    owned.reserve(row.columns.size());
    std::vector<QuenArray> views;
    // emplace_back returns the new element, whose view is copied into the list; the data it points
    // to stays in `owned`.
    for (const auto& spec : row.columns) views.push_back(owned.emplace_back(spec, row.rows).view);
    LogCapture capture(halvex::core::common::coreLogger(), "%l|%!|%v");
    const Bytes buffer = c.generate(views, row.default_mode);
    Fnv bytes, log;
    bytes.add(buffer);
    for (const auto& line : capture.lines()) log.add(maskTrace(line));
    SCOPED_TRACE(std::string(row.config) + " rows " + std::to_string(row.rows) + " seed " +
                 std::to_string(row.columns[0].seed) + " mode " + std::to_string(row.default_mode));
    EXPECT_EQ(buffer.size(), row.size);
    // On a mismatch the message gives size, byte hash and log hash in the order and notation of
    // the last three fields of a kLarge row. If only the log hash differs, this message is not
    // printed and the next check reports the value by itself.
    EXPECT_EQ(bytes.h, row.bytes) << std::hex << "got {" << std::dec << buffer.size() << ", 0x" << std::hex
                                  << bytes.h << "ull, 0x" << log.h << "ull}";
    EXPECT_EQ(log.h, row.log);
  }
}

}  // namespace
