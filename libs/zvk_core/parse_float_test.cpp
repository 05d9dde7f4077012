/*
 * Feeds one table of texts to both parsers and compares each result with the expected double and
 * float. The table mixes ordinary numbers, named values, results beyond the range of one or both
 * widths, and texts that must be refused. Comparison is by bits, because == would let -0.0 pass
 * for 0.0 and would never match a NaN.
 */
#include "zvk_core/parse_float.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr float inf_f = std::numeric_limits<float>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Same value to the bit, so that -0.0 and the sign of NaN count.
template <class F>
bool same(std::optional<F> a, std::optional<F> b) {
    // Two refusals match; a refusal and a number do not.
    if (!a || !b) return !a && !b;
    // Any two NaNs of the same sign match, whatever their remaining bits.
    if (std::isnan(*a) || std::isnan(*b)) return std::isnan(*a) && std::isnan(*b) && std::signbit(*a) == std::signbit(*b);
    // The integer type has to be as wide as F, since bit_cast accepts only equal sizes.
    return std::bit_cast<std::conditional_t<sizeof(F) == 8, std::uint64_t, std::uint32_t>>(*a) ==
           std::bit_cast<std::conditional_t<sizeof(F) == 8, std::uint64_t, std::uint32_t>>(*b);
}

TEST(ParseFloat, RustSyntaxCorrectlyRoundedInEachWidth) {
    struct Case {
        std::string text;
        std::optional<double> f64;
        std::optional<float> f32;
    };
    // The widths part near the limits of a float: 3.5e38 is an ordinary double but exceeds the
    // largest float, about 3.4028235e38, and becomes infinity. 1e-45 rounds to the smallest
    // subnormal float, about 1.4e-45, while 1e-46 is under half of it and becomes zero. The texts
    // with 400 zeros leave the range without an exponent, so the position of the first significant
    // digit alone must tell large from small.
    const Case cases[] = {
        {"1", 1.0, 1.0f},
        {"-2.5", -2.5, -2.5f},
        {"+4E+2", 400.0, 400.0f},
        {"1.", 1.0, 1.0f},
        {".5", 0.5, 0.5f},
        {"1e-3", 1e-3, 1e-3f},
        {"0.1", 0.1, 0.1f},
        {"-0", -0.0, -0.0f},
        // Just above the midpoint of 1 and the next f32: through f64 it would
        // be the midpoint and round to 1.
        {"1.000000059604644775390625000001", 1.0000000596046448, 1.00000011920928955078125f},
        {"inf", inf, inf_f},
        {"-Infinity", -inf, -inf_f},
        {"NaN", nan, std::numeric_limits<float>::quiet_NaN()},
        {"-nan", -nan, -std::numeric_limits<float>::quiet_NaN()},
        // Past the range: infinity or zero, with the sign.
        {"1e400", inf, inf_f},
        {"-1e99999999999999999999", -inf, -inf_f},
        {"-1e-400", -0.0, -0.0f},
        {"0." + std::string(400, '0') + "1", 0.0, 0.0f},
        {"1" + std::string(400, '0'), inf, inf_f},
        {"0e999999", 0.0, 0.0f},
        {"3.5e38", 3.5e38, inf_f},
        {"3.4028235e38", 3.4028235e38, std::numeric_limits<float>::max()},
        {"1e-45", 1e-45, std::numeric_limits<float>::denorm_min()},
        {"1e-46", 1e-46, 0.0f},
        // Not numbers here.
        {"", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {".", std::nullopt, std::nullopt},
        {"e5", std::nullopt, std::nullopt},
        {"1e", std::nullopt, std::nullopt},
        {"1e+", std::nullopt, std::nullopt},
        {"++1", std::nullopt, std::nullopt},
        {"+-1", std::nullopt, std::nullopt},
        {"--1", std::nullopt, std::nullopt},
        {" 1", std::nullopt, std::nullopt},
        {"1 ", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"nan(1)", std::nullopt, std::nullopt},
        {"1,5", std::nullopt, std::nullopt},
        {"1_0", std::nullopt, std::nullopt},
        {"infinit", std::nullopt, std::nullopt},
        {"1.5f", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // The text is printed on failure because the loop gives no other hint of which case went
        // wrong.
        EXPECT_TRUE(same(zvk_core::parse_f64(c.text), c.f64)) << c.text;
        EXPECT_TRUE(same(zvk_core::parse_f32(c.text), c.f32)) << c.text;
    }
}

}  // namespace
