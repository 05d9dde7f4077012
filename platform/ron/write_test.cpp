/*
 * Pins down the exact text the pretty and compact writers give for value trees, then checks that
 * such text survives a trip through the parser. The first tests compare against literal strings
 * and cover layout, float spelling, raw names and the nesting limit. The last one needs no
 * expected text: it writes a value, parses the result, writes that again in the same form, and
 * compares the two texts and, where the tree can come back unchanged, the trees. The tests share
 * no state and can run in any order.
 */
#include "ron/write.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "ron/parse.hpp"

namespace {

using ron::Field;
using ron::MapEntry;
using ron::Value;

// One tree holds every layout case at once. Empty lists and records stay on one line, a record
// with an empty name prints bare parentheses, and a named tuple prints as a variant. `Some(` adds
// no indentation of its own: the 'c' inside `opt` sits at eight spaces, just as the items of
// `list` do.
TEST(RonWrite, PrettyForm) {
    const Value v =
        Value::record("Outer", {
                                   {"name", Value::of_string("a\"b")},
                                   {"list", Value::list({Value::of_uint(1), Value::of_int(-2)})},
                                   {"empty", Value::list({})},
                                   {"pair", Value::tuple({Value::of_f32(0.5f), Value::of_f64(2.0)})},
                                   {"map", Value::map({MapEntry{Value::of_string("k"), Value::of_bool(true)}})},
                                   {"inner", Value::record("", {{"x", Value::of_ident("Windowed")}})},
                                   {"opt", Value::some(Value::list({Value::of_char('c')}))},
                                   {"unit", Value::record("Inner", {})},
                                   {"variant", Value::tuple({Value::of_f64(0.35)}, "Scalar")},
                               });
    const char* expected =
        "Outer(\n"
        "    name: \"a\\\"b\",\n"
        "    list: [\n"
        "        1,\n"
        "        -2,\n"
        "    ],\n"
        "    empty: [],\n"
        "    pair: (0.5, 2.0),\n"
        "    map: {\n"
        "        \"k\": true,\n"
        "    },\n"
        "    inner: (\n"
        "        x: Windowed,\n"
        "    ),\n"
        "    opt: Some([\n"
        "        'c',\n"
        "    ]),\n"
        "    unit: Inner(),\n"
        "    variant: Scalar(0.35),\n"
        ")";
    auto text = ron::write_pretty(v);
    // Must stop the test on failure, since the next check dereferences the result.
    ASSERT_TRUE(text) << text.error().text();
    EXPECT_EQ(*text, expected);

    auto line = ron::write_compact(v);
    ASSERT_TRUE(line);
    EXPECT_EQ(*line,
              "Outer(name:\"a\\\"b\",list:[1,-2],empty:[],pair:(0.5,2.0),map:{\"k\":true},inner:(x:Windowed),"
              "opt:Some(['c']),unit:Inner(),variant:Scalar(0.35))");
}

TEST(RonWrite, FloatsAlwaysShowAFraction) {
    // Small and large magnitudes are spelled out without an exponent, and negative zero keeps its
    // sign. The f32 row for 0.1f shows why the width matters: widened to a double, the same number
    // would need 0.10000000149011612. Infinities and NaN are the rows without a fraction.
    struct Case {
        Value value;
        const char* text;
    } cases[] = {
        {Value::of_f64(1.0), "1.0"},
        {Value::of_f64(-0.0), "-0.0"},
        {Value::of_f64(1e-5), "0.00001"},
        {Value::of_f64(1e20), "100000000000000000000.0"},
        {Value::of_f64(0.1 + 0.2), "0.30000000000000004"},
        {Value::of_f32(0.1f), "0.1"},
        {Value::of_f32(3.4028235e38f), "340282350000000000000000000000000000000.0"},
        {Value::of_f64(std::numeric_limits<double>::infinity()), "inf"},
        {Value::of_f64(-std::numeric_limits<double>::infinity()), "-inf"},
        {Value::of_f64(std::nan("")), "NaN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ron::write_pretty(c.value).value(), c.text);
    }
}

TEST(RonWrite, NamesThatNeedRawForm) {
    // `None` and `true` have a meaning of their own in the notation, so as plain names they need
    // the `r#` prefix to read back as names. The dot and the hyphen in `a.b-c` need it too.
    EXPECT_EQ(ron::write_compact(Value::of_ident("None")).value(), "r#None");
    EXPECT_EQ(ron::write_compact(Value::record("", {{"true", Value::of_uint(1)}})).value(), "(r#true:1)");
    EXPECT_EQ(ron::write_compact(Value::of_ident("a.b-c")).value(), "r#a.b-c");
    // No raw form can hold a blank or an empty name, and 0xd800 is a surrogate, not a character,
    // so the writer must return an error instead of text that would not read back.
    EXPECT_FALSE(ron::write_compact(Value::of_ident("two words")));
    EXPECT_FALSE(ron::write_compact(Value::of_ident("")));
    EXPECT_FALSE(ron::write_compact(Value::of_char(0xd800)));
}

TEST(RonWrite, NestingIsLimitedLikeTheReader) {
    Value v = Value::of_uint(1);
    for (int k = 0; k < 128; ++k)
        v = Value::list({v});
    // 128 lists around the number are just allowed. The `Some` added next is level 129, which
    // shows that options count towards the limit although they add no indentation.
    EXPECT_TRUE(ron::write_pretty(v));
    v = Value::some(v);
    auto deep = ron::write_pretty(v);
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error().text(), "nesting deeper than 128 levels");
}

// Whatever the writer prints reads back to an equal value and prints the
// same text again.
TEST(RonWrite, RoundTripsTrickyValues) {
    // The NUL is added as a separate std::string because a literal would end at it. 16777217.0f is
    // already rounded to 16777216 here, as f32 cannot hold the odd number. The names `Some`,
    // `inf`, `NaN` and `true` must come back as names and not as the values they resemble.
    const Value values[] = {
        Value::of_string("quote \" backslash \\ newline \n tab \t return \r nul " + std::string(1, '\0') +
                         " \x01 \x7f \xc3\xa9 ' e\xcc\x81 \xf0\x9f\x98\x80"),
        Value::of_string(""),
        Value::of_char('\''),
        Value::of_char('"'),
        Value::of_char('\n'),
        Value::of_char(0x301),
        Value::of_f64(-0.0),
        Value::of_f64(1e-5),
        Value::of_f64(5e-324),
        Value::of_f64(1.7976931348623157e308),
        Value::of_f64(std::nan("")),
        Value::of_f64(-std::numeric_limits<double>::infinity()),
        Value::of_f32(16777217.0f),
        Value::of_f32(1e-7f),
        Value::of_int(INT64_MIN),
        Value::of_uint(UINT64_MAX),
        Value::list({}),
        Value::map({}),
        Value::tuple({}),
        Value::record("Settings", {}),
        Value::some(Value::some(Value::some(Value::none()))),
        Value::some(Value::list({Value::some(Value::map({}))})),
        Value::tuple({Value::record("", {{"a", Value::list({Value::of_uint(1)})}}), Value::of_ident("B")}),
        Value::tuple({Value::of_ident("A")}),
        Value::map({MapEntry{Value::tuple({Value::of_uint(1), Value::of_uint(2)}), Value::list({})},
                    MapEntry{Value::record("K", {{"x", Value::none()}}), Value::of_string("v")}}),
        Value::record("Image", {{"texture", Value::of_string("a.png")},
                                {"uv", Value::tuple({Value::of_f32(0.0f), Value::of_f32(1.0f)})}}),
        Value::tuple({Value::of_f64(1.0), Value::of_f64(0.5)}, "Colour"),
        Value::of_ident("Some"),
        Value::of_ident("inf"),
        Value::record("", {{"NaN", Value::of_ident("true")}}),
    };
    for (const Value& v : values) {
        for (bool pretty : {true, false}) {
            auto text = pretty ? ron::write_pretty(v) : ron::write_compact(v);
            ASSERT_TRUE(text) << text.error().text();
            SCOPED_TRACE(*text);
            auto back = ron::parse(*text);
            ASSERT_TRUE(back) << back.error().text();
            // Written in the same form as the first text, or the two could not be compared.
            auto again = pretty ? ron::write_pretty(back->value) : ron::write_compact(back->value);
            ASSERT_TRUE(again);
            EXPECT_EQ(*again, *text);
            // `Name()` and `()` come back as empty tuples, f32 values as
            // doubles; apart from that the tree is the same.
            if (!(v.kind == ron::Kind::Struct && v.fields.empty()) && !v.single) {
                // The NaN entry passes only if Value's equality treats NaN as equal to itself.
                // 1e-7f shows why f32 values are left out: its text reads back as the double
                // nearest to 0.0000001, which differs from the widened f32.
                EXPECT_TRUE(back->value == v);
            }
        }
    }
}

}  // namespace
