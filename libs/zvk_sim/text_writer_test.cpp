#include "zvk_sim/text_writer.hpp"

#include "zvk_core/rust_fmt.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace zvk_sim::text;
namespace text = zvk_sim::text;

std::string f64(double v) {
    std::string out;
    (void)text::f64(Copy{&out}, v);
    return out;
}
std::string f32(float v) {
    std::string out;
    (void)text::f32(Copy{&out}, v);
    return out;
}

TEST(TextWriter, FloatForms) {
    struct Case {
        double v;
        const char* text;
    };
    const Case cases[] = {
        {1e16, "1e16"}, {9999999999999998.0, "9999999999999998.0"}, {0.0001, "0.0001"}, {0.00009, "9e-5"},
        {0.0, "0.0"}, {-0.0, "-0.0"}, {1.0, "1.0"}, {0.5, "0.5"}, {91.5, "91.5"}, {-17.25, "-17.25"},
        {1234567.125, "1234567.125"}, {1.5e-7, "1.5e-7"}, {-2.25e20, "-2.25e20"}, {0.1 + 0.2, "0.30000000000000004"},
        {1e-5, "1e-5"}, {1.5e16, "1.5e16"}, {9.99e15, "9990000000000000.0"}, {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e308"}, {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"}, {std::nan(""), "NaN"},
        // Exponent forms below 1e-4: one digit or many, one to three exponent digits.
        {-5e-5, "-5e-5"}, {1e-100, "1e-100"}, {-1.0166713641101164e-33, "-1.0166713641101164e-33"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"}, {9.99999999999999e-5, "9.99999999999999e-5"},
    };
    for (const Case& c : cases) EXPECT_EQ(f64(c.v), c.text);
    EXPECT_EQ(f32(16777217.0f), "16777216.0");
    EXPECT_EQ(f32(3.4028235e38f), "3.4028235e38");
    EXPECT_EQ(f32(0.1f), "0.1");
    EXPECT_EQ(f32(0.5f), "0.5");
    EXPECT_EQ(f32(-0.0f), "-0.0");
    EXPECT_EQ(f32(1e-4f), "0.0001");
    EXPECT_EQ(f32(9e-5f), "9e-5");
    EXPECT_EQ(f32(1e16f), "1e16");
    EXPECT_EQ(f32(1e-45f), "1e-45");
    EXPECT_EQ(f32(-1.17549435e-38f), "-1.1754944e-38");
}

// Rust's Debug text from the general writer (zvk_core's, checked against
// Rust's own text, ties between two shortest candidates included).
template <class F>
std::string reference_debug(F v) {
    return zvk_core::debug(v);
}

// The text reads back to the value it was written from.
template <class F>
F read_back(const std::string& text) {
    F v{};
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// The writer's quick float paths give the reference text, which reads back
// to the value, for random values around the magnitudes a match holds, for
// whole values and near the edges of the quick ranges.
TEST(TextWriter, FloatFormsMatchTheGeneralWriter) {
    std::mt19937_64 rng(3);
    for (int k = 0; k < 200000; ++k) {
        const std::uint64_t bits = rng();
        const std::uint64_t exponent = 1023 - 40 + rng() % 100;  // about 1e-12 to 1e18
        const double d = std::bit_cast<double>((bits & 0x800FFFFFFFFFFFFFull) | (exponent << 52));
        const double whole = static_cast<double>(static_cast<std::int64_t>(bits >> 10) - (std::int64_t{1} << 53));
        const float fl = std::bit_cast<float>((static_cast<std::uint32_t>(bits) & 0x807FFFFFu) |
                                             static_cast<std::uint32_t>(127 - 30 + rng() % 64) << 23);
        // Small whole values and tiny ones with short and long exponents too.
        const double small_whole = static_cast<double>(static_cast<int>(bits % 199) - 99);
        const double tiny = std::bit_cast<double>((bits & 0x800FFFFFFFFFFFFFull) | ((rng() % (1023 - 14)) << 52));
        for (double v : {d, whole, small_whole, tiny, std::nextafter(9007199254740992.0, 0.0), 1e-4,
                         std::nextafter(1e-4, 0.0), std::nextafter(100.0, 0.0), 100.0}) {
            const std::string text = f64(v);
            ASSERT_EQ(text, reference_debug(v)) << v;
            ASSERT_EQ(read_back<double>(text), v) << text;
        }
        for (float v : {fl, static_cast<float>(whole), static_cast<float>(small_whole), static_cast<float>(tiny)}) {
            const std::string text = f32(v);
            ASSERT_EQ(text, reference_debug(v)) << v;
            ASSERT_EQ(read_back<float>(text), v) << text;
        }
    }
}

// The unrolled steps for number text, at every length they take and past
// it, give the loop's hash.
TEST(TextWriter, NumberStepsMatchTheLoop) {
    const std::string text = "-0.30000000000000004e-123456789012345678901234567890";
    for (std::size_t n = 0; n <= text.size(); ++n) {
        const std::string_view piece(text.data(), n);
        EXPECT_EQ(Hash{77}.add_number(piece).state, fnv1a(piece, 77)) << n;
    }
}

// A memo gives the plain hash for every double, the first time and from
// its slot, and after other values have taken the slot: special values,
// texts too long for a slot, and random values crowding a two-slot memo.
TEST(TextWriter, MemoHashMatchesThePlainHash) {
    const double specials[] = {
        0.0, -0.0, 1.0, 99.0, 100.0, 0.5, -17.25, 0.1 + 0.2, 1e-4, 9e-5, 1e16, 9999999999999998.0,
        -2.2250738585072014e-308,  // 24 characters, longer than a slot holds
        5e-324, 1.7976931348623157e308, std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), std::nan(""), -std::nan(""), -131.53237089105278,
    };
    const auto both = [](NumberMemo& memo, double v) {
        const std::uint64_t plain = text::f64(Hash{5}, v).state;
        EXPECT_EQ(text::f64(MemoHash{5, &memo}, v).state, plain) << v;
        EXPECT_EQ(text::f64(MemoHash{5, &memo}, v).state, plain) << v;
    };
    NumberMemo memo;
    for (const double v : specials) both(memo, v);
    NumberMemo tiny(1);
    std::mt19937_64 rng(5);
    std::vector<double> pool(specials, specials + std::size(specials));
    for (int k = 0; k < 40; ++k) pool.push_back(std::bit_cast<double>(rng() & 0xBFFFFFFFFFFFFFFFull));
    for (int k = 0; k < 2000; ++k) both(tiny, pool[rng() % pool.size()]);
}

TEST(TextWriter, FnvPublishedVectors) {
    EXPECT_EQ(fnv1a(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(fnv1a("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(fnv1a("foobar"), 0x85944171f73967e8ull);
    // Streaming in pieces is the same as hashing the whole.
    EXPECT_EQ(fnv1a("bar", fnv1a("foo")), fnv1a("foobar"));
}

// Numbers and pieces give the same hash whether written into the hash or
// into a string that is hashed afterwards.
TEST(TextWriter, HashAndCopyAgree) {
    const auto write = [](auto o) {
        o = text::u(o.add("Rec { a: "), 0);
        o = text::u(o.add(", b: "), 7);
        o = text::u(o.add(", c: "), 10);
        o = text::u(o.add(", d: "), 18446744073709551615ull);
        o = text::i(o.add(", e: "), -2);
        o = text::i(o.add(", f: "), std::numeric_limits<std::int64_t>::min());
        o = text::i(o.add(", g: "), 123456789);
        o = text::b(o.add(", h: ("), true);
        o = text::b(o.add(", "), false);
        o = text::f64(o.add("), i: ["), 4.0);
        o = text::f32(o.add(", "), 1.5f);
        o = text::str(o.add("], j: "), "a\"b\\c\n");
        return o.add(" }");
    };
    std::string out;
    (void)write(Copy{&out});
    EXPECT_EQ(out,
              "Rec { a: 0, b: 7, c: 10, d: 18446744073709551615, e: -2, f: -9223372036854775808, g: 123456789, "
              "h: (true, false), i: [4.0, 1.5], j: \"a\\\"b\\\\c\\n\" }");
    EXPECT_EQ(write(Hash{}).state, fnv1a(out));
}

}  // namespace
