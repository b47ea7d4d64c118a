#pragma once
// Key decoder: stored keys back to bin-edge values, and root slots back to per-dimension classes.

#include <cstdint>
#include <utility>
#include <vector>

// Classification of a TLEValue class; 0..3 are the special types, 4..7 the regular ones.
enum class TLEValueType : int32_t {
  NaN = 0,            // class 0
  PosInf = 1,         // class 1
  NegInf = 2,         // class 7
  Zero = 3,           // class 4
  PosAtLeastOne = 4,  // class 2
  PosBelowOne = 5,    // class 3
  NegAtLeastOne = 6,  // class 6
  NegBelowOne = 7,    // class 5
  Invalid = 8,        // any other class value
};

struct DimensionInfo {
  bool is_special;
  uint32_t tle_value;  // class 0..7
  uint32_t prefix;     // 2 * sign + below-one for a regular dimension, 0 for a special one
  TLEValueType value_type;
};

struct DecodedTLE {
  std::vector<DimensionInfo> dims;  // dimension 1 first
  int32_t special_count = 0;
};

// Value at the bin edge of a key of `bit_length` bits (12, 13, 16 or 20): the bin's value of smallest
// magnitude (for bins spanning several binades, the lowest value of the largest one). Bits above the
// width are ignored. Other widths print "Invalid bit length" to stdout and give 0.0.
double decodeKey(int key, int bit_length);

// Splits a root slot into `dims` classes of three bits, dimension 1 highest.
DecodedTLE decodeTLE(uint32_t packed, uint32_t dims);

TLEValueType tleValueType(uint32_t tle_class);

// Key prefix of a regular type; throws std::invalid_argument "Invalid non-special value type".
uint32_t nonSpecialPrefix(TLEValueType type);

// Class of a key prefix (0 -> 2, 1 -> 3, 2 -> 6, 3 -> 5); throws std::invalid_argument "Invalid TLE value".
uint32_t prefixToTLE(uint32_t prefix);

// (lower, upper) of a special type; throws std::invalid_argument "Invalid special value type".
std::pair<double, double> specialBounds(TLEValueType type);
