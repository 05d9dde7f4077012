/*
 * Checks the number and string text against literal expectations and against a file of tie values.
 * The cases gather where the forms part: the switch to an exponent, signed zero, non-finite
 * values, the digits of float against double, and rounding of exact halves. The tie test also runs
 * debug_text directly, so that it and debug() are held to the same text.
 */
#include "zvk_core/rust_fmt.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "zvk_core/number_text.hpp"

#include <gtest/gtest.h>

namespace {

using zvk_core::debug;
using zvk_core::debug_list;
using zvk_core::display;
using zvk_core::fixed;

struct DoubleCase {
    double value;
    const char* display;
    // Set in every row, since it also labels the row in failure messages.
    const char* debug;
    const char* fixed2;  // nullptr: not checked
};

// Lines printed by Rust itself.
TEST(RustFmt, DoubleTable) {
    const double inf = std::numeric_limits<double>::infinity();
    const DoubleCase cases[] = {
        {1.0, "1", "1.0", "1.00"},
        {0.1, "0.1", "0.1", "0.10"},
        {1e-4, "0.0001", "0.0001", "0.00"},
        {1e-5, "0.00001", "1e-5", "0.00"},
        {1.5e16, "15000000000000000", "1.5e16", "15000000000000000.00"},
        {9.99e15, "9990000000000000", "9990000000000000.0", nullptr},
        {-0.0, "-0", "-0.0", "-0.00"},
        {std::nan(""), "NaN", "NaN", "NaN"},
        {inf, "inf", "inf", "inf"},
        {-inf, "-inf", "-inf", "-inf"},
        {123456789.125, "123456789.125", "123456789.125", "123456789.12"},
        {1e20, "100000000000000000000", "1e20", nullptr},
        {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004", "0.30"},
        {0.0, "0", "0.0", "0.00"},
        {-2.5, "-2.5", "-2.5", "-2.50"},
        {1e16, "10000000000000000", "1e16", nullptr},
        {1.2345e-7, "0.00000012345", "1.2345e-7", "0.00"},
        {5e-324, nullptr, "5e-324", nullptr},
        {1.7976931348623157e308, nullptr, "1.7976931348623157e308", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.debug);
        // Left out for the smallest and largest double, whose plain forms run to more than 300
        // characters.
        if (c.display) {
            EXPECT_EQ(display(c.value), c.display);
        }
        EXPECT_EQ(debug(c.value), c.debug);
        if (c.fixed2) {
            EXPECT_EQ(fixed(c.value, 2), c.fixed2);
        }
    }
}

TEST(RustFmt, FloatUsesItsOwnShortestDigits) {
    // 16777217 is 2^24 + 1, halfway between two floats, so the literal is already 16777216 when
    // the function gets it.
    EXPECT_EQ(display(16777217.0f), "16777216");
    EXPECT_EQ(debug(16777217.0f), "16777216.0");
    // Eight digits with exponent 38 make 39 whole places, so 31 zeros follow.
    EXPECT_EQ(display(3.4028235e38f), "340282350000000000000000000000000000000");
    EXPECT_EQ(debug(3.4028235e38f), "3.4028235e38");
    EXPECT_EQ(debug(0.1f), "0.1");
    // Widening keeps the value but brings its neighbours closer, so more digits are needed to tell
    // it from them.
    EXPECT_EQ(debug(static_cast<double>(0.1f)), "0.10000000149011612");
    EXPECT_EQ(debug(1e-5f), "1e-5");
    EXPECT_EQ(debug(-0.0f), "-0.0");
    EXPECT_EQ(display(std::nanf("")), "NaN");
}

TEST(RustFmt, DebugListBracketsTheDebugFormOfEachNumber) {
    const std::array<float, 3> corner{-157.5f, 1, -60};
    EXPECT_EQ(debug_list(corner), "[-157.5, 1.0, -60.0]");
    const std::array<double, 2> pair{0.1, 1e-7};
    EXPECT_EQ(debug_list(pair), "[0.1, 1e-7]");
    // The span's type is spelled out to choose between the two overloads.
    EXPECT_EQ(debug_list(std::span<const float>{}), "[]");
}

// Values exactly halfway between two shortest candidates, with Rust's text
// for each (rust_float_ties.txt): the candidate of larger magnitude, whether
// or not its last digit is even. The state checksum's own layout is checked
// on the same values.
TEST(RustFmt, ShortestTiesGoToTheLargerMagnitude) {
    // ZVK_FLOAT_TIES is a macro that must expand to the path of the tie file.
    std::ifstream in(ZVK_FLOAT_TIES);
    ASSERT_TRUE(in) << ZVK_FLOAT_TIES;
    std::string line;
    int f32 = 0, f64 = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string kind, bits, want_debug, want_display;
        // A line holds the width, the bit pattern in hex, the Debug text and the Display text,
        // parted by white space.
        fields >> kind >> bits >> want_debug >> want_display;
        const std::uint64_t b = std::stoull(bits, nullptr, 16);
        zvk_core::NumberRoom room;
        // Any kind other than "f32" is read as a double.
        if (kind == "f32") {
            const auto v = std::bit_cast<float>(static_cast<std::uint32_t>(b));
            EXPECT_EQ(debug(v), want_debug) << line;
            EXPECT_EQ(display(v), want_display) << line;
            EXPECT_EQ(zvk_core::debug_text(room, v), want_debug) << line;
            ++f32;
        } else {
            const auto v = std::bit_cast<double>(b);
            EXPECT_EQ(debug(v), want_debug) << line;
            EXPECT_EQ(display(v), want_display) << line;
            EXPECT_EQ(zvk_core::debug_text(room, v), want_debug) << line;
            ++f64;
        }
    }
    // The counts keep a shortened file, or one whose lines are skipped, from passing with few or
    // no comparisons.
    EXPECT_EQ(f32, 200);
    EXPECT_EQ(f64, 200);
}

// 0.5, 1.5, 2.5 and 0.25 are exact in binary and so are true ties; 0.35 is not, and simply rounds
// down.
TEST(RustFmt, FixedRoundsTheExactValueTiesToEven) {
    EXPECT_EQ(fixed(0.5, 0), "0");
    EXPECT_EQ(fixed(1.5, 0), "2");
    EXPECT_EQ(fixed(2.5, 0), "2");
    EXPECT_EQ(fixed(0.25, 1), "0.2");
    EXPECT_EQ(fixed(0.35, 1), "0.3");  // 0.35 is 0.34999... in binary
    // The sign stays even when all the digits round to zero.
    EXPECT_EQ(fixed(-0.001, 2), "-0.00");
    EXPECT_EQ(fixed(1e300, 0).size(), 301u);
    // Digits past the shortest form come from the exact binary value and are not filled with
    // zeros.
    EXPECT_EQ(fixed(0.1, 20), "0.10000000000000000555");
}

TEST(RustFmt, DebugStrQuotesAndEscapes) {
    EXPECT_EQ(zvk_core::debug_str("a\"b\\c\n\t\r\x01\x7f\xc3\xa9'"), "\"a\\\"b\\\\c\\n\\t\\r\\u{1}\\u{7f}\xc3\xa9'\"");
    // The length is given because a view made from the bare literal would end at the null
    // character and be empty.
    EXPECT_EQ(zvk_core::debug_str(std::string_view("\0", 1)), "\"\\0\"");
    // Only the combining mark is escaped; the letter before it stays.
    EXPECT_EQ(zvk_core::debug_str("e\xcc\x81"), "\"e\\u{301}\"");  // combining acute
    // 0xff cannot occur in UTF-8. Its replacement U+FFFD is outside the escaped ranges, so it
    // appears as its three bytes.
    EXPECT_EQ(zvk_core::debug_str("\xff"), "\"\xef\xbf\xbd\"");
    EXPECT_EQ(zvk_core::debug_str(""), "\"\"");
    // Every space separator but the space is escaped.
    EXPECT_EQ(zvk_core::debug_str("a b\xc2\xa0" "c\xe2\x80\x83" "d\xe2\x80\xaf" "e\xe3\x80\x80"),
              "\"a b\\u{a0}c\\u{2003}d\\u{202f}e\\u{3000}\"");
}

}  // namespace
