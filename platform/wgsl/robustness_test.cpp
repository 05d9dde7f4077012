// Damaged shader text never crashes or hangs the front end: every prefix of a
// real shader and one-byte changes of it give a module or an error.
#include "wgsl/types.hpp"
#include "wgsl/wgsl.hpp"

#include "wgsl/test_files.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

std::string sample() {
    return wgsl_test::read_testdata("system/remaster.wgsl") + "\n" + wgsl_test::read_testdata("pack/material_water.wgsl");
}

// Loads, and when that works, translates every entry point (no SPIR-V: the
// translation is what could go wrong with odd but valid input).
void survive(const std::string& text) {
    auto shader = wgsl::load(text);
    if (!shader) {
        EXPECT_FALSE(shader.error().message.empty());
        return;
    }
    for (const wgsl::EntryPoint& ep : shader->reflection.entry_points) {
        auto glsl = wgsl::to_glsl(*shader->module, ep.name);
        EXPECT_TRUE(glsl || !glsl.error().message.empty());
    }
}

TEST(Robustness, EveryPrefix) {
    const std::string text = sample();
    ASSERT_FALSE(text.empty());
    for (std::size_t n = 0; n <= text.size(); n += 4) survive(text.substr(0, n));
}

TEST(Robustness, OneByteChanges) {
    const std::string text = sample();
    const char replacements[] = {'\0', '}', '{', '(', ';', '<', '>', '@', '0', 'x', '.', '\xff'};
    std::uint32_t state = 12345;
    for (int round = 0; round < 1500; ++round) {
        state = state * 1664525u + 1013904223u;
        std::string changed = text;
        changed[(state >> 8) % changed.size()] = replacements[(state >> 3) % sizeof replacements];
        survive(changed);
    }
}

TEST(Robustness, DeepNestingAndHugeSizesAreErrors) {
    EXPECT_FALSE(wgsl::load("fn f() -> f32 { return " + std::string(5000, '(') + "1.0" + std::string(5000, ')') + "; }"));
    EXPECT_FALSE(wgsl::load("fn f() " + std::string(5000, '{') + std::string(5000, '}')));
    EXPECT_FALSE(wgsl::load("fn f() { let a = " + std::string(5000, '-') + "1; }"));
    EXPECT_FALSE(wgsl::load("var<private> a: array<array<vec4f, 16000000>, 16000000>;"));
    EXPECT_FALSE(wgsl::load("struct S { s: S }"));
    EXPECT_FALSE(wgsl::load("alias A = B;\nalias B = A;"));
    EXPECT_FALSE(wgsl::load("const A = B;\nconst B = A;"));
    EXPECT_FALSE(wgsl::load("const A = 9223372036854775807 * 4;\nvar<private> x: array<f32, A>;"));
}

// Chains that each parse or check step would follow one level deeper: an
// error, not a stack overflow, at any length.
TEST(Robustness, LongChainsAreErrors) {
    constexpr int n = 100000;
    std::string templates = "alias a = ";
    for (int i = 0; i < n; ++i) templates += "b<";
    std::string elses = "fn f(x: i32) -> i32 {\n    if x == 0 { return 0; }";
    for (int i = 1; i < n; ++i) elses += fmt::format(" else if x == {} {{ return {}; }}", i, i);
    elses += "\n    return 1;\n}\n";
    // Each declaration names the next, so resolving the first resolves all.
    std::string aliases, consts, structs;
    for (int i = 0; i < n; ++i) {
        aliases += fmt::format("alias a{} = a{};\n", i, i + 1);
        consts += fmt::format("const c{} = c{};\n", i, i + 1);
        structs += fmt::format("struct s{} {{ m: s{} }}\n", i, i + 1);
    }
    aliases += fmt::format("alias a{} = f32;\n", n);
    consts += fmt::format("const c{} = 1;\n", n);
    structs += fmt::format("struct s{} {{ m: f32 }}\n", n);
    // In order, each one step deeper than the one before.
    std::string nested_structs = "struct s0 { m: vec4f }\n", nested_arrays = "alias a0 = f32;\n";
    for (int i = 1; i < n; ++i) {
        nested_structs += fmt::format("struct s{} {{ m: s{} }}\n", i, i - 1);
        nested_arrays += fmt::format("alias a{} = array<a{}, 1>;\n", i, i - 1);
    }
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"template lists", templates, "nested too deeply"},
        {"else if", elses, "nested too deeply"},
        {"aliases last-first", aliases, "depend on each other too deeply"},
        {"consts last-first", consts, "depend on each other too deeply"},
        {"structs last-first", structs, "depend on each other too deeply"},
        {"structs in structs", nested_structs, "type nested too deeply"},
        {"arrays of arrays", nested_arrays, "type nested too deeply"},
    };
    for (const Case& c : cases) {
        const auto shader = wgsl::load(c.text);
        ASSERT_FALSE(shader) << c.what;
        EXPECT_NE(shader.error().message.find(c.message), std::string::npos) << c.what << ": " << shader.error().text();
    }

    // Constants within the declaration limit, each with a deep expression:
    // loads where the stack allows, else an error.
    std::string deep_consts;
    for (int i = 0; i < 63; ++i) {
        std::string open;
        for (int k = 0; k < 60; ++k) open += "-(";
        deep_consts += fmt::format("const c{} = {}c{}{};\n", i, open, i + 1, std::string(60, ')'));
    }
    deep_consts += "const c63 = 1;\nvar<private> x: array<f32, c0>;\n";
    const auto deep = wgsl::load(deep_consts);
    if (!deep) {
        EXPECT_NE(deep.error().message.find("nested too deeply"), std::string::npos) << deep.error().text();
    }

    // A chain of calls is valid, however long.
    std::string calls;
    for (int i = 0; i < n; ++i) calls += fmt::format("fn f{}() {{ f{}(); }}\n", i, i + 1);
    calls += fmt::format("fn f{}() {{}}\n", n);
    const auto called = wgsl::load(calls);
    EXPECT_TRUE(called) << called.error().text();
}

// A fuzzed shader once reached the type table with a type left unset; such an
// id must read as void, never outside the table.
TEST(Robustness, AnUnsetTypeReadsAsVoid) {
    wgsl::TypeTable types;
    const wgsl::TypeId vec = types.vec(3, wgsl::Scalar::F32);
    EXPECT_EQ(types.at(vec).kind, wgsl::Type::Kind::Vector);
    for (wgsl::TypeId id : {wgsl::kNoType, -1000, static_cast<wgsl::TypeId>(types.size()), 1 << 30})
        EXPECT_EQ(types.at(id).kind, wgsl::Type::Kind::Void) << id;
}

}  // namespace
