#include "zvk_core/shortest_decimal.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace {

using zvk_core::decimal_length;
using zvk_core::shortest_decimal;
using zvk_core::write_decimal_digits;

// "d.ddd" and the exponent, as the standard library's shortest scientific
// form gives them, against the same from shortest_decimal.
template <class F>
std::string reference(F v) {
    char sci[64];
    const auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
    std::string digits;
    const char* p = sci;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.') digits += *p;
    return digits + " e" + std::to_string(std::atoi(std::string(p + 1, static_cast<const char*>(r.ptr)).c_str()));
}

// The standard library breaks an exact tie between two shortest
// candidates to even, Rust upwards: where the value's exact expansion is the
// lower candidate's digits and a final 5, the reference takes the upper one.
template <class F>
std::string reference_ties_up(F v) {
    const std::string even = reference(v);
    const std::string digits = even.substr(0, even.find(' '));
    const std::string exponent = even.substr(even.find(' '));
    std::string exact(900, '\0');
    const auto r = std::to_chars(exact.data(), exact.data() + exact.size(), static_cast<double>(v),
                                 std::chars_format::scientific, 800);
    exact.resize(static_cast<std::size_t>(r.ptr - exact.data()));
    std::string exact_digits;
    for (const char c : exact.substr(0, exact.find('e')))
        if (c != '.') exact_digits += c;
    exact_digits.erase(exact_digits.find_last_not_of('0') + 1);
    if (exact_digits != digits + "5") return even;
    std::string up = digits;
    std::size_t i = up.size();
    while (i > 0 && up[i - 1] == '9') up[--i] = '0';
    if (i == 0) return even;  // a carry would make it shorter: never a tie
    ++up[i - 1];
    up.erase(up.find_last_not_of('0') + 1);
    return up + exponent;
}

template <class F>
std::string ours(F v) {
    const zvk_core::Decimal d = shortest_decimal(v);
    char buf[24];
    const int n = decimal_length(d.digits);
    write_decimal_digits(buf, d.digits, n);
    return std::string(buf, static_cast<std::size_t>(n)) + " e" + std::to_string(d.exponent + n - 1);
}

// The exact expansion is only worked out where the two differ.
template <class F>
testing::AssertionResult agrees(F v) {
    const std::string got = ours(v);
    if (got == reference(v)) return testing::AssertionSuccess();
    const std::string want = reference_ties_up(v);
    if (got == want) return testing::AssertionSuccess();
    return testing::AssertionFailure() << got << " against " << want;
}

TEST(ShortestDecimal, DigitsAndLengths) {
    struct Case {
        std::uint64_t v;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"}, {1, "1"}, {9, "9"}, {10, "10"}, {99, "99"}, {100, "100"}, {12345678, "12345678"},
        {99999999, "99999999"}, {100000000, "100000000"}, {123456789012345678, "123456789012345678"},
        {10000000000000000000ull, "10000000000000000000"}, {18446744073709551615ull, "18446744073709551615"},
    };
    for (const Case& c : cases) {
        char buf[24];
        const int n = decimal_length(c.v);
        write_decimal_digits(buf, c.v, n);
        EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), c.text);
    }
}

TEST(ShortestDecimal, KnownValues) {
    EXPECT_EQ(ours(0.1 + 0.2), "30000000000000004 e-1");
    EXPECT_EQ(ours(1e16), "1 e16");
    EXPECT_EQ(ours(100.0), "1 e2");
    EXPECT_EQ(ours(5e-324), "5 e-324");
    EXPECT_EQ(ours(std::numeric_limits<double>::max()), "17976931348623157 e308");
    EXPECT_EQ(ours(std::numeric_limits<double>::min()), "22250738585072014 e-308");
    EXPECT_EQ(ours(0.1f), "1 e-1");
    EXPECT_EQ(ours(16777216.0f), "16777216 e7");
    EXPECT_EQ(ours(std::numeric_limits<float>::denorm_min()), "1 e-45");
    EXPECT_EQ(ours(std::numeric_limits<float>::max()), "34028235 e38");
    // Exactly halfway between two shortest candidates: the larger.
    EXPECT_EQ(ours(1048576.25f), "10485763 e6");
    EXPECT_EQ(ours(1048576.75f), "10485768 e6");
    EXPECT_EQ(ours(562949953421312.25), "5629499534213123 e14");
}

// Random bit patterns over the whole range, and the values where the
// method has its edges: powers of two (a nearer neighbour below) and their
// neighbours, subnormals, whole numbers around 2^53 and short decimals.
TEST(ShortestDecimal, MatchesTheStandardLibraryForDoubles) {
    std::mt19937_64 rng(11);
    for (int k = 0; k < 60000; ++k) {
        const std::uint64_t bits = rng();
        const double any = std::bit_cast<double>(bits & 0x7FEFFFFFFFFFFFFFull);
        const double pow2 = std::bit_cast<double>((1 + bits % 2046) << 52);
        const double subnormal = std::bit_cast<double>(bits & 0x000FFFFFFFFFFFFFull);
        const double whole = static_cast<double>(bits >> (rng() % 64));
        const double short_decimal = static_cast<double>(bits % 100000) * std::pow(10.0, static_cast<double>(rng() % 40) - 20);
        for (const double v : {any, pow2, std::nextafter(pow2, 0.0), std::nextafter(pow2, 1e308), subnormal, whole,
                               short_decimal}) {
            if (v > 0 && std::isfinite(v)) {
                ASSERT_TRUE(agrees(v)) << std::bit_cast<std::uint64_t>(v);
            }
        }
    }
}

// Every float was checked once; this walks a spread of them, and all the
// powers of two with their neighbours.
TEST(ShortestDecimal, MatchesTheStandardLibraryForFloats) {
    for (std::uint32_t bits = 1; bits < 0x7F800000u; bits += 997) {
        const float v = std::bit_cast<float>(bits);
        ASSERT_TRUE(agrees(v)) << bits;
    }
    for (std::uint32_t e = 1; e < 255; ++e) {
        const float v = std::bit_cast<float>(e << 23);
        for (const float w : {v, std::nextafter(v, 0.0f), std::nextafter(v, 3e38f)}) ASSERT_TRUE(agrees(w)) << e;
    }
}

}  // namespace
