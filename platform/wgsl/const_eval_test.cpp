// Constant expressions that WGSL accepts: each value is worked out as WGSL
// defines it (64-bit abstract integers, wrapping i32 and u32, clamped float
// to integer conversions), the translation writes that value, and the
// shader compiles to SPIR-V that spirv-val accepts.
#include "wgsl/wgsl.hpp"

#include "wgsl/test_files.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace {

// Each row becomes one generated shader. The type and the expression are pasted into a `let`
// declaration, and the expected text is searched for in the translated GLSL, so it has to be
// spelled exactly as the translation writes it: a u32 zero is `0u`, and a whole float keeps its
// `.0`.
struct Folded {
    const char* name;
    const char* type;
    const char* expression;
    const char* glsl;  // the value as the translation writes it
};

// The operands sit at the edges of the ranges. 3037000499 squared is 9223372030926249001, just
// under the 64-bit limit, and its remainder by 1000 is 1, which a double would lose. In `(-1 <<
// 63) >> 62` the left shift gives the lowest 64-bit value and the right shift keeps the sign,
// leaving -2. `u32(1e20f)` clamps to 4294967040, which is 2^32 - 256, the largest f32 below 2^32.
const Folded kFolded[] = {
    // Abstract integers past 2^53 and shifts past 62 bits
    {"difference past 2^53", "i32", "9007199254740993 - 9007199254740992", "1"},
    {"product past 2^53", "i32", "(3037000499 * 3037000499) % 1000", "1"},
    {"shift by 62", "i32", "(1 << 62) >> 60", "4"},
    {"shift to the lowest value", "i32", "(-1 << 63) >> 62", "-2"},
    {"shift of zero past 64", "u32", "0 << 100", "0u"},
    {"right shift past 64", "i32", "(-5 << 2) >> 70", "-1"},
    {"lowest value divided", "i32", "(-9223372036854775807 - 1) / -4611686018427387904", "2"},
    {"remainder of the highest value", "u32", "9223372036854775807 % 10", "7u"},
    {"negated lowest i32", "i32", "-(-2147483647 - 1) - 1", "2147483647"},
    {"bits of the lowest value", "i32", "((-9223372036854775807 - 1) ^ -1) >> 40", "8388607"},
    {"past 2^53 as f32", "f32", "9007199254740993", "9007199000000000.0"},
    // i32 and u32 wrap
    {"u32 sum wraps", "u32", "0xffffffffu + 1u", "0u"},
    {"i32 sum wraps", "i32", "2147483647i + 1i", "-2147483648"},
    {"i32 product wraps", "i32", "65536i * 65536i", "0"},
    {"negated lowest i32 wraps", "i32", "-(-2147483647i - 1i)", "-2147483648"},
    {"u32 complement", "u32", "~0u", "4294967295u"},
    {"u32 shift to the top bit", "u32", "1u << 31u", "2147483648u"},
    {"i32 shift to the lowest value", "i32", "-1i << 31u", "-2147483648"},
    {"i32 right shift keeps the sign", "i32", "-8i >> 2u", "-2"},
    // Conversions
    {"u32 of a negative i32", "u32", "u32(-1i)", "4294967295u"},
    {"i32 of a large u32", "i32", "i32(3000000000u)", "-1294967296"},
    {"i32 of a large f32", "i32", "i32(1e20f)", "2147483520"},
    {"i32 of a small f32", "i32", "i32(-1e20f)", "-2147483648"},
    {"u32 of a large f32", "u32", "u32(1e20f)", "4294967040u"},
    {"u32 of a negative f32", "u32", "u32(-5.5f)", "0u"},
    {"i32 of a fraction", "i32", "i32(-3.9f)", "-3"},
    // Floats
    {"largest f32", "f32", "3.4028234e38f * 1.0f", "3.4028235e+38"},
    {"abstract float back into range", "f32", "1e300 * 1e-290", "10000000000.0"},
    {"f32 remainder", "f32", "7.5f % 2.0f", "1.5"},
    // Comparisons of abstract values stay in their range
    {"comparison past i32", "bool", "(1 << 62) > (1 << 61) + (1 << 60)", "true"},
    {"comparison past 2^53", "bool", "9007199254740993 == 9007199254740992", "false"},
};

class Folds : public testing::TestWithParam<Folded> {};

TEST_P(Folds, WritesTheValueWgslGives) {
    const Folded& c = GetParam();
    // Doubled braces are fmt's escape for literal ones. A bool goes straight into `select` as its
    // condition, while a number is first made a condition by `f32(x) > 0.0`, so one template
    // serves every row.
    const std::string text = fmt::format(
        "@fragment\nfn fs_main() -> @location(0) vec4f {{\n    let x: {} = {};\n    return vec4f(select(0.0, 1.0, {}));\n}}\n", c.type,
        c.expression, std::string(c.type) == "bool" ? "x" : "f32(x) > 0.0");
    auto shader = wgsl::load(text);
    // Fatal, because the next step dereferences the shader.
    ASSERT_TRUE(shader) << shader.error().text();
    auto compiled = wgsl::compile(*shader, "fs_main");
    ASSERT_TRUE(compiled) << compiled.error().text();
    EXPECT_EQ(wgsl_test::spirv_val(compiled->spirv), "") << compiled->glsl;
    // The leading ` = ` and the closing `;` make the match cover a whole initializer: an expected
    // `1` is not found in ` = 10;`.
    EXPECT_NE(compiled->glsl.find(fmt::format(" = {};", c.glsl)), std::string::npos) << compiled->glsl;
}

INSTANTIATE_TEST_SUITE_P(ConstantExpressions, Folds, testing::ValuesIn(kFolded), [](const testing::TestParamInfo<Folded>& info) {
    std::string n;
    // GoogleTest takes only letters, digits and underscores in these names, and they must be
    // unique, so two rows may not differ in punctuation alone. `past 2^53 as f32` becomes
    // `past_2_53_as_f32`. The cast matters because `std::isalnum` is undefined for negative char
    // values.
    for (char ch : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
});

// A const_assert sees the values the translation writes.
TEST(ConstantExpressions, AssertionsSeeExactValues) {
    // Loading alone is the check here; nothing is compiled. The lowest value is written as a
    // subtraction because 9223372036854775808 without its sign is past the signed 64-bit range.
    // Shifting it right by 63 leaves only copies of the sign, hence -1, and `2147483647i + 1i`
    // wraps to -2147483648, which is below zero.
    auto shader = wgsl::load(
        "const lowest = -9223372036854775807 - 1;\n"
        "const_assert lowest < -9223372036854775807;\n"
        "const_assert (lowest >> 63) == -1;\n"
        "const_assert (0x7fffffffffffffff >> 1) == 0x3fffffffffffffff;\n"
        "const_assert i32(0xffffffffu) == -1i;\n"
        "const_assert 2147483647i + 1i < 0i;\n");
    ASSERT_TRUE(shader) << shader.error().text();
}

}  // namespace
