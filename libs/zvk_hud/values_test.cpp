// The value table: numbers and texts of values, conditions and templates.

#include "zvk_hud/values.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace zvk_hud {
namespace {

Value scalar(float x) { return Value{Value::Scalar{x}}; }
Value text(std::string s) { return Value{Value::Text{std::move(s)}}; }
Value flag(bool b) { return Value{Value::Flag{b}}; }
// Only alpha varies, since it is the component that number() reads.
Value colour(float alpha) { return Value{Value::Colour{{1, 0.5f, 0, alpha}}}; }

TEST(Values, TextOfValues) {
    // 999999936 is the largest float below 1e9 and takes the whole-number path, while 1e9 itself
    // just misses the bound and goes through the general float formatting. Both must come out as
    // plain digits.
    const std::pair<Value, const char*> cases[] = {
        {scalar(87), "87"},
        {scalar(-3), "-3"},
        {scalar(-0.0f), "0"},
        {scalar(0.35f), "0.35"},
        {scalar(1e9f), "1000000000"},
        {scalar(999999936.0f), "999999936"},
        {scalar(1e-5f), "0.00001"},
        {scalar(3.4028235e38f), "340282350000000000000000000000000000000"},
        {scalar(std::numeric_limits<float>::infinity()), "inf"},
        {scalar(std::numeric_limits<float>::quiet_NaN()), "NaN"},
        {flag(true), "1"},
        {flag(false), "0"},
        {colour(1), ""},
        {text("England"), "England"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(value.text(), expected);
}

TEST(Values, NumbersAndConditions) {
    Values v;
    v.set("one", scalar(1));
    // NaN is stored to show that a condition tests for "not equal to 0" and not for "greater than
    // 0".
    v.set("nan", scalar(std::numeric_limits<float>::quiet_NaN()));
    v.set("empty", text(""));
    v.set("word", text("x"));
    v.set("clear", colour(0));
    v.set("solid", colour(0.5f));
    v.set("on", flag(true));
    v.set("off", flag(false));
    EXPECT_EQ(v.number("solid"), 0.5f);
    EXPECT_EQ(v.number("absent"), 0);
    EXPECT_EQ(v.text("absent"), "");

    // Spaces are trimmed around the condition and again after the "!". A lone "!" looks up the
    // empty name, which is absent here, so it holds. "one&&on" is false because there are no
    // operators: the whole string is taken as one name.
    const std::pair<const char*, bool> cases[] = {
        {"", true},        {"   ", true},    {"absent", false}, {"!absent", true}, {"! absent ", true},
        {"!", true},       {" one ", true},  {"!one", false},   {"nan", true},     {"!nan", false},
        {"empty", false},  {"word", true},   {"clear", false},  {"solid", true},   {"on", true},
        {"off", false},    {"!off", true},   {"one&&on", false},
    };
    for (const auto& [condition, shows] : cases) EXPECT_EQ(v.shows(condition), shows) << '"' << condition << '"';
}

TEST(Values, Substitution) {
    Values v;
    v.set("team.left", text("England"));
    v.set("n", scalar(87));
    v.set("x", scalar(0.35f));
    v.set("big", scalar(1e9f));
    v.set("on", flag(true));
    v.set("c", colour(1));
    // A name that contains a brace, for the "{{a}" case: the name runs from the first "{" to the
    // next "}", so "{a" is what gets looked up.
    v.set("{a", text("inner"));
    // Covers an absent name, which vanishes, a colour, whose text is empty, an unclosed brace kept
    // after an earlier replacement, and a stray "}" copied through.
    const std::pair<const char*, const char*> cases[] = {
        {"teams/{team.left}/ZVK_GUI_WhisketBar", "teams/England/ZVK_GUI_WhisketBar"},
        {"a{absent}b", "ab"},
        {"{n}|{x}|{big}|{on}|{c}", "87|0.35|1000000000|1|"},
        {"open{n", "open{n"},
        {"{n}{", "87{"},
        {"{{a}", "inner"},
        {"}{}", "}"},
        {"", ""},
    };
    for (const auto& [templ, expected] : cases) EXPECT_EQ(v.substitute(templ), expected) << templ;
}

TEST(Values, DefaultsTakeTheLaterOfTwoNames) {
    Scene scene;
    // "a" comes twice with "b" between, so the result must be the later 2 and not the earlier 1.
    for (auto [name, value] : {std::pair{"a", scalar(1)}, {"b", text("x")}, {"a", scalar(2)}}) {
        Param p;
        p.name = name;
        p.value = value;
        scene.params.push_back(p);
    }
    const Values v = Values::defaults(scene);
    EXPECT_EQ(v.number("a"), 2);
    // ASSERT, because the next line dereferences the pointer.
    ASSERT_TRUE(v.get("b"));
    EXPECT_TRUE(*v.get("b") == text("x"));
    EXPECT_FALSE(v.get("c"));
}

}  // namespace
}  // namespace zvk_hud
