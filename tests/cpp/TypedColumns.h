#pragma once
// Typed input columns and the read-back check of the multi-dimensional generator tests.
//
//   const typed::Column a = typed::sampleColumn(Quen_dtype::Float, 150, seed);   // or typed::Column(vector)
//   typed::expectMatchesReference<Cfg>(Cfg::generate(a.view(), ...), {a.doubles(), ...}, default_mode);
//
// A Cfg names the configuration: Root, kWire and codec() (a bruteforce::MultiDimCodec).

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "BruteForce.h"
#include "common/Header.h"
#include "common/QuenArray.h"

namespace typed {

// A column of any of the four element types.
struct Column {
  Quen_dtype type = Quen_dtype::Double;
  std::vector<double> f64;
  std::vector<float> f32;
  std::vector<int32_t> i32;
  std::vector<int64_t> i64;

  Column(std::vector<double> v) : type(Quen_dtype::Double), f64(std::move(v)) {}
  Column(std::vector<float> v) : type(Quen_dtype::Float), f32(std::move(v)) {}
  Column(std::vector<int32_t> v) : type(Quen_dtype::Int32), i32(std::move(v)) {}
  Column(std::vector<int64_t> v) : type(Quen_dtype::Int64), i64(std::move(v)) {}

  // The same doubles held in another element type (exact for the values a test converts).
  static Column as(Quen_dtype t, const std::vector<double>& v) {
    switch (t) {
      case Quen_dtype::Float: return Column(std::vector<float>(v.begin(), v.end()));
      case Quen_dtype::Int32: return Column(std::vector<int32_t>(v.begin(), v.end()));
      case Quen_dtype::Int64: return Column(std::vector<int64_t>(v.begin(), v.end()));
      default: return Column(v);
    }
  }

  QuenArray view() const {
    switch (type) {
      case Quen_dtype::Float: return bruteforce::view(f32);
      case Quen_dtype::Int32: return bruteforce::view(i32);
      case Quen_dtype::Int64: return bruteforce::view(i64);
      default: return bruteforce::view(f64);
    }
  }
  // The doubles a generator sees.
  std::vector<double> doubles() const {
    switch (type) {
      case Quen_dtype::Float: return bruteforce::asDoubles(f32);
      case Quen_dtype::Int32: return bruteforce::asDoubles(i32);
      case Quen_dtype::Int64: return bruteforce::asDoubles(i64);
      default: return f64;
    }
  }
};

inline Column sampleColumn(Quen_dtype type, std::size_t n, uint32_t seed) {
  switch (type) {
    case Quen_dtype::Float: return Column(bruteforce::sampleColumn<float>(n, seed));
    case Quen_dtype::Int32: return Column(bruteforce::sampleColumn<int32_t>(n, seed));
    case Quen_dtype::Int64: return Column(bruteforce::sampleColumn<int64_t>(n, seed));
    default: return Column(bruteforce::sampleColumn<double>(n, seed));
  }
}

inline const char* typeName(Quen_dtype t) {
  switch (t) {
    case Quen_dtype::Double: return "float64";
    case Quen_dtype::Float: return "float32";
    case Quen_dtype::Int32: return "int32";
    case Quen_dtype::Int64: return "int64";
  }
  return "?";
}

// The four element types in the order of the row-loop instances.
inline const Quen_dtype kTypes[] = {Quen_dtype::Int32, Quen_dtype::Float, Quen_dtype::Double, Quen_dtype::Int64};

// Reads the buffer back and compares every path count, the header's special counts and its framing with the
// brute-force reference of the same rows.
template <class Cfg>
void expectMatchesReference(const std::vector<uint8_t>& buffer, const std::vector<std::vector<double>>& columns,
                            bool mode) {
  const auto header = halvex::core::common::parseHeader(buffer);
  EXPECT_EQ(header.config, Cfg::kWire);
  EXPECT_EQ(header.trie_count, 0u);
  EXPECT_EQ(header.neg_zero_count, 0u);
  EXPECT_EQ(buffer.size(), 49 + header.payload_length);
  const auto ref = bruteforce::countND(columns, Cfg::codec(), mode);
  bruteforce::expectSpecials(header, ref.specials);
  auto root = bruteforce::readTrie<typename Cfg::Root>(buffer);
  ASSERT_NE(root, nullptr);
  const auto flat = bruteforce::flatten(*root);
  EXPECT_TRUE(flat.faults.empty()) << flat.faults.front();
  EXPECT_EQ(flat.paths, ref.paths);
}

// Typed-test names: the configuration's kName.
struct ConfigNames {
  template <class Cfg>
  static std::string GetName(int) {
    return Cfg::kName;
  }
};

}  // namespace typed
