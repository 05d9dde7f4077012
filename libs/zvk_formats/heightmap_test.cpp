/*
 * Checks the height map reader from both ends: parse gets whole texts, to pin the order of values,
 * the separators and which error comes first, and parse_number gets single pieces, to pin the
 * number grammar and rounding. Most expected errors are compared as full text, so a change of
 * wording in the reader breaks these tests.
 */
#include "zvk_formats/heightmap.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/match_texts.hpp"

namespace {

namespace hm = zvk_formats::heightmap;
using zvk_testing::text_bytes;

std::vector<double> counting(std::size_t n) {
    std::vector<double> v(n);
    // Each value is different, so one stored in the wrong cell is noticed, and steps of 0.25 are
    // exact in binary, so the tests may compare with ==.
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<double>(i) * 0.25 - 7;
    return v;
}

std::string error_of(const std::string& text) {
    auto r = hm::parse(text_bytes(text));
    return r ? std::string("ok") : r.error().text();
}

TEST(HeightMap, NumbersFillGridsRowsAndColumnsInOrder) {
    const std::vector<double> v = counting(600);
    for (const char* sep : {"\n", ", ", " ,\r\n,, "}) {
        auto m = hm::parse(text_bytes(zvk_testing::write_heightmap(v, sep)));
        ASSERT_TRUE(m) << m.error().text();
        for (std::size_t n = 0; n < 600; ++n) ASSERT_EQ((*m)[n / 200][(n / 10) % 20][n % 10], v[n]) << n;
    }
    // Separators before the first and after the last number.
    EXPECT_EQ(error_of(",\n " + zvk_testing::write_heightmap(v) + " \r\n"), "ok");
}

TEST(HeightMap, CountComesBeforeNumbers) {
    const std::vector<double> v = counting(601);
    // The x is a piece but no number: 598 numbers and x make 599 pieces. The expected error is the
    // count, which shows that counting comes before conversion.
    std::string t599 = zvk_testing::write_heightmap(std::span(v).first(598)) + "\nx";
    std::string t601 = zvk_testing::write_heightmap(std::span(v).first(600)) + "\nx";
    EXPECT_EQ(error_of(t599), "599 numbers, expected 600");
    EXPECT_EQ(error_of(t601), "601 numbers, expected 600");
    EXPECT_EQ(error_of(""), "0 numbers, expected 600");

    // A tab joins two numbers into one piece.
    std::string tab600 = zvk_testing::write_heightmap(std::span(v).first(598)) + "\n1\t2";
    // The tab is no separator, so "1\t2" counts once: 598 + 1 = 599. With one number more the
    // count is right, and the joined piece then fails as a number.
    EXPECT_EQ(error_of(tab600), "599 numbers, expected 600");
    std::string tab601 = zvk_testing::write_heightmap(std::span(v).first(599)) + "\n1\t2";
    EXPECT_EQ(error_of(tab601), "not a number: \"1\\t2\"");
    std::string word = zvk_testing::write_heightmap(std::span(v).first(599)) + "\nhigh";
    EXPECT_EQ(error_of(word), "not a number: \"high\"");
}

TEST(HeightMap, TextMustBeUtf8) {
    const std::string numbers = zvk_testing::write_heightmap(counting(600));
    struct Case {
        std::string text;
        std::string error;
    };
    // The reported length covers the bytes that were still acceptable: E2 82 is a good start that
    // x breaks, so 2 bytes, while E0 cannot be followed by 80, so 1. ED A0 would begin a surrogate
    // and F4 90 a value above U+10FFFF, so both fail after one byte.
    const Case cases[] = {
        {"ab\xE2\x82", "not text: incomplete utf-8 byte sequence from index 2"},
        {"\xE2\x82x", "not text: invalid utf-8 sequence of 2 bytes from index 0"},
        {"\xE0\x80", "not text: invalid utf-8 sequence of 1 bytes from index 0"},
        {"1,\x80", "not text: invalid utf-8 sequence of 1 bytes from index 2"},
        {"\xED\xA0\x80", "not text: invalid utf-8 sequence of 1 bytes from index 0"},
        {"\xF4\x90\x80\x80", "not text: invalid utf-8 sequence of 1 bytes from index 0"},
        {"\xF0\x9F\x98", "not text: incomplete utf-8 byte sequence from index 0"},
        {"\xF0\x9F\x98x", "not text: invalid utf-8 sequence of 3 bytes from index 0"},
        {numbers + "\n\xE9t\xE9", "not text: invalid utf-8 sequence of 1 bytes from index " +
                                      std::to_string(numbers.size() + 1)},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.error);
    // Valid multi-byte text is no number, but it is text.
    EXPECT_EQ(error_of("\xC3\xA9"), "1 numbers, expected 600");
}

TEST(HeightMap, NumberGrammar) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* text;
        double value;
    };
    // The extremes test rounding: 2.4703282292062328e-324 is just over half the smallest subnormal
    // and rounds up to it, and 1.7976931348623159e308 is far enough above the largest double to
    // become infinity.
    const Case good[] = {
        {"0", 0},        {"+1.5", 1.5},       {"-2", -2},          {"3.", 3},        {".5", 0.5},
        {"1e3", 1000},   {"1E+3", 1000},      {"2.5e-1", 0.25},    {"-.5E1", -5},    {"007", 7},
        {"inf", inf},    {"-Infinity", -inf}, {"+INF", inf},       {"1e400", inf},   {"-1e400", -inf},
        {"1e-400", 0},   {"0e99999", 0},      {"1e99999999999999999999", inf},
        {"0.1", 0.1},    {"123456789012345678901234567890", 1.2345678901234568e29},
        {"2.4703282292062328e-324", 5e-324},  {"1.7976931348623157e308", 1.7976931348623157e308},
        {"1.7976931348623159e308", inf},
    };
    for (const Case& c : good) {
        const auto v = hm::parse_number(c.text);
        ASSERT_TRUE(v) << c.text;
        EXPECT_EQ(*v, c.value) << c.text;
    }
    // -0 equals 0 under ==, so only the sign bit can show that the sign was kept.
    EXPECT_TRUE(std::signbit(*hm::parse_number("-0")));
    EXPECT_TRUE(std::signbit(*hm::parse_number("-1e-400")));
    for (const char* nan : {"nan", "NaN", "-nan", "+NAN"}) {
        const auto v = hm::parse_number(nan);
        ASSERT_TRUE(v) << nan;
        EXPECT_TRUE(std::isnan(*v)) << nan;
    }
    // The whole piece must match: "1f", "1.2.3" and "1e5.5" begin with a valid number and are
    // still refused.
    for (const char* bad : {"", "+", "-", ".", "1e", "1e+", "e5", "nan(1)", "0x10", "1..2", "1.2.3", "1e5.5",
                            "infinit", "infinityy", "1_000", " 1", "1f", "--1", "+-1", "1e--1"}) {
        EXPECT_FALSE(hm::parse_number(bad)) << bad;
    }
}

}  // namespace
