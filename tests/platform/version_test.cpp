#include "vellum/version.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace vellum {
namespace {

// The caption is spelled by the build from project()'s numbers; the numbers
// and the text must tell the same version, the minor number in two digits.
TEST(VersionTest, CaptionSpellsTheVersionNumbersWithATwoDigitMinor) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "Vellum V%d.%02d", kVersionMajor, kVersionMinor);
    EXPECT_EQ(std::string(kProductCaption), expected);
}

} // namespace
} // namespace vellum
