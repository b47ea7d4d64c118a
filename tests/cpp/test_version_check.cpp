// Interpreter version test of the module entry (no Python needed).

#include <gtest/gtest.h>

#include "VersionCheck.h"

namespace {

struct VersionCase {
  const char* build;
  const char* version;
  bool matches;
};

class VersionCheckTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionCheckTest, MatchesOnlyTheBuildsMinorVersion) {
  const VersionCase& c = GetParam();
  EXPECT_EQ(halvex::python::versionMatches(c.build, c.version), c.matches) << c.build << " vs " << c.version;
}

INSTANTIATE_TEST_SUITE_P(
    Table, VersionCheckTest,
    ::testing::Values(
        VersionCase{"3.9", "3.9.0 (default, Oct  5 2020, 10:00:00) [MSC v.1916 64 bit (AMD64)]", true},
        VersionCase{"3.9", "3.9.18 (main, Jan  1 2024, 00:00:00)", true},
        VersionCase{"3.9", "3.9", true},                 // nothing after the prefix
        VersionCase{"3.9", "3.9+ (heads/3.9:abc)", true},  // any non-digit may follow
        VersionCase{"3.12", "3.12.1 (main, May  9 2026, 07:36:11) [GCC 12.2.0]", true},
        VersionCase{"3.8", "3.8.18 (default)", true},
        VersionCase{"3.9", "3.10.4 (main)", false},      // prefix differs
        VersionCase{"3.9", "3.8.18 (default)", false},
        VersionCase{"3.1", "3.10.4 (main)", false},      // prefix continued by a digit
        VersionCase{"3.1", "3.12.1", false},
        VersionCase{"3.12", "3.1", false},               // version shorter than the prefix
        VersionCase{"3.12", "3.13.0", false},
        VersionCase{"3.11", "2.11.0", false},
        VersionCase{"3.9", "", false},
        VersionCase{"3.9", nullptr, false}));

}  // namespace
