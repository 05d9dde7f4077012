// Struct layouts as WGSL lays them out, what reflection tells a pipeline, and
// what the translation makes of the vertex position.
#include "wgsl/wgsl.hpp"

#include "wgsl/invariant_position.hpp"
#include "wgsl/spirv.hpp"
#include "wgsl/test_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// One row of the table: WGSL source, the struct to look up in it, and its expected size, alignment
// and member offsets in declaration order.
struct Layout {
    const char* source;
    const char* name;
    std::uint32_t size;
    std::uint32_t align;
    std::vector<std::uint32_t> offsets;
};

// A member starts at the next multiple of its alignment, and the struct's size rounds up to its
// largest alignment. In A, the vec3 aligns to 16 and ends at 28, so the size is 32; in B the f32
// fits straight after the vec3, at 12. In D three vec3 elements take 16 bytes each, which puts `b`
// at 48. In M the matrices take 48, 16, 64 and 24 bytes, ending at 152 and rounding to 160. In R
// the runtime-sized array counts as one element: 16 + 16 = 32.
const Layout kLayouts[] = {
    {"struct A { a: f32, b: vec3<f32> }", "A", 32, 16, {0, 16}},
    {"struct B { a: vec3<f32>, b: f32 }", "B", 16, 16, {0, 12}},
    {"struct C { a: vec2<f32>, b: vec3<f32>, c: f32 }", "C", 32, 16, {0, 16, 28}},
    {"struct D { a: array<vec3<f32>, 3>, b: f32 }", "D", 64, 16, {0, 48}},
    {"struct E { a: array<f32, 3>, b: u32 }", "E", 16, 4, {0, 12}},
    {"struct I { x: vec2<f32>, y: f32 }\nstruct O { a: f32, i: I, b: f32 }", "O", 32, 8, {0, 8, 24}},
    {"struct I { x: vec3<f32> }\nstruct O { a: f32, i: array<I, 2>, b: vec2<f32> }", "O", 64, 16, {0, 16, 48}},
    {"struct M { a: mat3x3<f32>, b: mat2x2<f32>, c: mat4x3<f32>, d: mat3x2<f32> }", "M", 160, 16, {0, 48, 64, 128}},
    {"struct S { @size(16) a: f32, @align(32) b: vec2<f32> }", "S", 64, 32, {0, 32}},
    {"struct R { count: u32, data: array<vec4<f32>> }", "R", 32, 16, {0, 16}},
    {"struct V { a: vec2<u32>, b: vec4<i32>, c: u32, d: vec2<f32> }", "V", 48, 16, {0, 16, 32, 40}},
};

TEST(Layout, StructsFollowWgslRules) {
    for (const Layout& l : kLayouts) {
        auto shader = wgsl::load(l.source);
        ASSERT_TRUE(shader) << l.source << ": " << shader.error().text();
        const wgsl::StructLayout* s = wgsl::find_struct(shader->reflection, l.name);
        ASSERT_NE(s, nullptr) << l.source;
        EXPECT_EQ(s->size, l.size) << l.source;
        EXPECT_EQ(s->align, l.align) << l.source;
        // The counts must agree before the loop below, which indexes both lists with the same `i`.
        ASSERT_EQ(s->members.size(), l.offsets.size()) << l.source;
        for (std::size_t i = 0; i < l.offsets.size(); ++i) EXPECT_EQ(s->members[i].offset, l.offsets[i]) << l.source << " member " << i;
    }
}

// The uniform sizes the renderer writes byte for byte.
TEST(Layout, SystemUniformsHaveTheirStatedSizes) {
    // The same struct name occurs in several files with different sizes, such as Frame at 176 and
    // 480 bytes, so a row is identified by file and name together.
    struct Expect {
        const char* file;
        const char* name;
        std::uint32_t size;
    };
    const Expect expects[] = {
        {"system/shader.wgsl", "Frame", 176},   {"system/shader.wgsl", "Material", 48},
        {"system/remaster.wgsl", "Frame", 480}, {"system/remaster.wgsl", "Material", 48},
        {"system/composite.wgsl", "Post", 288}, {"system/post.wgsl", "Post", 176},
        {"system/probes.wgsl", "Bake", 400},    {"system/shadow.wgsl", "Cascade", 64},
    };
    for (const Expect& e : expects) {
        auto shader = wgsl::load(wgsl_test::read_testdata(e.file));
        ASSERT_TRUE(shader) << e.file << ": " << shader.error().text();
        const wgsl::StructLayout* s = wgsl::find_struct(shader->reflection, e.name);
        ASSERT_NE(s, nullptr) << e.file << " " << e.name;
        EXPECT_EQ(s->size, e.size) << e.file << " " << e.name;
    }
    // The ambient occlusion pass reads the first nine rows of the composite's uniform.
    auto ssao = wgsl::load(wgsl_test::read_testdata("system/ssao.wgsl"));
    ASSERT_TRUE(ssao);
    // 64 + 8 * 16 is 192 bytes, less than the 288 of the Post in composite.wgsl, so the two
    // declarations differ in length and are checked apart.
    EXPECT_EQ(wgsl::find_struct(ssao->reflection, "Post")->size, 64u + 8 * 16);
}

TEST(Reflection, EntryPointsBindingsAndVertexInputs) {
    // The entry points are checked on two files joined into one source. The newline between them
    // keeps the last line of the first from running into the second.
    auto shader = wgsl::load(wgsl_test::read_testdata("system/remaster.wgsl") + "\n" +
                             wgsl_test::read_testdata("system/remaster_main.wgsl"));
    ASSERT_TRUE(shader) << shader.error().text();
    const wgsl::Reflection& r = shader->reflection;
    ASSERT_EQ(r.entry_points.size(), 2u);
    const wgsl::EntryPoint* vs = wgsl::find_entry_point(r, "vs_main");
    const wgsl::EntryPoint* fs = wgsl::find_entry_point(r, "fs_main");
    // Both lookups return pointers, so a missing entry point has to stop the test before the
    // dereferences below.
    ASSERT_TRUE(vs && fs);
    EXPECT_EQ(vs->stage, wgsl::Stage::Vertex);
    EXPECT_EQ(fs->stage, wgsl::Stage::Fragment);
    // The 40-byte model vertex: position, normal, uv, colour, bone.
    ASSERT_EQ(vs->inputs.size(), 5u);
    // Indexed by location, 0 to 4. These are the types the shader sees and add up to 52 bytes, so
    // they do not give the stride of the vertex buffer.
    const char* types[] = {"vec3<f32>", "vec3<f32>", "vec2<f32>", "vec4<f32>", "u32"};
    for (std::uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(vs->inputs[i].location, i);
        EXPECT_EQ(vs->inputs[i].type, types[i]);
    }
    EXPECT_EQ(vs->outputs.size(), 5u);
    // Built-in values are reported by name in a list of their own, apart from the outputs that
    // have a location.
    EXPECT_EQ(vs->builtin_outputs, std::vector<std::string>{"position"});
    // The vertex stage uses only the frame and the bones.
    ASSERT_EQ(vs->bindings.size(), 2u);
    EXPECT_EQ(vs->bindings[0].name, "frame");
    EXPECT_EQ(vs->bindings[0].kind, wgsl::BindingKind::UniformBuffer);
    // The same 480 bytes that the uniform size test expects for Frame in remaster.wgsl; a change
    // to that struct has to be made in both places.
    EXPECT_EQ(vs->bindings[0].size, 480u);
    EXPECT_EQ(vs->bindings[1].name, "bones");
    EXPECT_EQ(vs->bindings[1].kind, wgsl::BindingKind::ReadOnlyStorageBuffer);
    EXPECT_EQ(vs->bindings[1].size, 64u);  // one matrix at least
    // The fragment stage reaches every group through the shading functions.
    ASSERT_EQ(fs->bindings.size(), 7u);
    // Bindings are picked by index from here on, so these checks depend on the order of the
    // reflected list as well as on its contents.
    const wgsl::Binding& shadow = fs->bindings[4];
    EXPECT_EQ(shadow.group, 3u);
    EXPECT_EQ(shadow.kind, wgsl::BindingKind::DepthTexture);
    EXPECT_EQ(shadow.dim, wgsl::TexDim::D2Array);
    EXPECT_EQ(fs->bindings[5].kind, wgsl::BindingKind::ComparisonSampler);
    EXPECT_EQ(fs->bindings[6].kind, wgsl::BindingKind::SampledTexture);
    ASSERT_EQ(fs->outputs.size(), 2u);
    EXPECT_EQ(fs->outputs[1].type, "f32");
    EXPECT_EQ(fs->builtin_inputs, (std::vector<std::string>{"position", "front_facing"}));
    // The two stages use 2 and 7 bindings, yet the module lists 8 rather than 9: a binding that
    // both stages use is counted once.
    EXPECT_EQ(r.bindings.size(), 8u);
}

TEST(Reflection, OverridesAndWorkgroupSizes) {
    auto shader = wgsl::load(
        "override gain: f32 = 1.5;\n@id(7) override count: u32 = 4u;\noverride flag = true;\n"
        "@compute @workgroup_size(8, 4) fn main() { _ = gain; }\n");
    ASSERT_TRUE(shader) << shader.error().text();
    const auto& o = shader->reflection.overrides;
    ASSERT_EQ(o.size(), 3u);
    // An explicit `@id` is kept and the others take free numbers in declaration order: `gain` gets
    // 0, `count` keeps 7 and `flag` gets 1, not 8.
    EXPECT_EQ(o[0].id, 0u);
    EXPECT_EQ(o[1].id, 7u);
    EXPECT_EQ(o[2].id, 1u);
    EXPECT_EQ(o[0].default_value, 1.5);
    EXPECT_EQ(o[2].type, "bool");
    const wgsl::EntryPoint* e = wgsl::find_entry_point(shader->reflection, "main");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->workgroup_size[0], 8u);
    EXPECT_EQ(e->workgroup_size[1], 4u);
    // The source gives only two dimensions; the third defaults to 1.
    EXPECT_EQ(e->workgroup_size[2], 1u);
    auto compiled = wgsl::compile(*shader, "main");
    ASSERT_TRUE(compiled) << compiled.error().text();
    EXPECT_EQ(wgsl_test::spirv_val(compiled->spirv), "");
}

// Defaults and workgroup sizes made of other overrides are worked out from
// their defaults.
TEST(Reflection, OverrideExpressions) {
    // `height` works out to 2.0 * -2.0 = -4.0, and the workgroup size to 4 by 4 / 2 = 2, so both
    // checks fail if an override's default is not carried into the expressions that use it.
    auto shader = wgsl::load(
        "override depth: f32 = -2.0;\noverride height = 2.0 * depth;\noverride block = 4u;\n"
        "@compute @workgroup_size(block, block / 2u, 1) fn main() { _ = height; }\n");
    ASSERT_TRUE(shader) << shader.error().text();
    const auto& o = shader->reflection.overrides;
    ASSERT_EQ(o.size(), 3u);
    EXPECT_EQ(o[0].default_value, -2.0);
    EXPECT_EQ(o[1].default_value, -4.0);
    EXPECT_EQ(o[2].default_value, 4.0);
    const wgsl::EntryPoint* e = wgsl::find_entry_point(shader->reflection, "main");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->workgroup_size[0], 4u);
    EXPECT_EQ(e->workgroup_size[1], 2u);
    auto compiled = wgsl::compile(*shader, "main");
    ASSERT_TRUE(compiled) << compiled.error().text();
    // The GLSL must hold the finished value, not the expression. This and the next check match
    // exact text, so changing the `w_` prefix or the number format in the generator means changing
    // them too.
    EXPECT_NE(compiled->glsl.find("w_height = -4.0;"), std::string::npos) << compiled->glsl;
    EXPECT_NE(compiled->glsl.find("local_size_x = 4, local_size_y = 2,"), std::string::npos) << compiled->glsl;
}

}  // namespace

namespace {

// The same module is translated twice, with default options and with the flip. Checking both shows
// that the negation of y is off by default, as well as that the option adds it.
TEST(Translation, FlipsYOnlyWhenAsked) {
    auto shader = wgsl::load("@vertex fn v() -> @builtin(position) vec4f { return vec4f(0.0, 0.5, 0.0, 1.0); }");
    ASSERT_TRUE(shader);
    auto plain = wgsl::to_glsl(*shader->module, "v");
    wgsl::GlslOptions flip;
    flip.flip_vertex_y = true;
    auto flipped = wgsl::to_glsl(*shader->module, "v", flip);
    ASSERT_TRUE(plain && flipped);
    EXPECT_EQ(plain->find("gl_Position.y = -gl_Position.y"), std::string::npos);
    EXPECT_NE(flipped->find("gl_Position.y = -gl_Position.y"), std::string::npos);
}

// GLSL identifiers are limited to ASCII letters, digits and underscores, so these names cannot
// pass through unchanged. The type, the variable, its member access and the function must still
// agree after renaming, while reflection has to report the name as written in the source.
TEST(Translation, UnicodeNamesReachValidSpirv) {
    auto shader = wgsl::load(
        "struct Größe { wert: f32 }\n@group(0) @binding(0) var<uniform> größe: Größe;\n"
        "fn übel(x: f32) -> f32 { return x * 2.0; }\n"
        "@fragment fn fs_main() -> @location(0) vec4f { return vec4f(übel(größe.wert)); }\n");
    ASSERT_TRUE(shader) << shader.error().text();
    auto compiled = wgsl::compile(*shader, "fs_main");
    ASSERT_TRUE(compiled) << compiled.error().text();
    EXPECT_EQ(wgsl_test::spirv_val(compiled->spirv), "");
    EXPECT_EQ(shader->reflection.bindings[0].name, "größe");
}

}  // namespace

namespace {

// The constants are written with plain integers and get a concrete type only where they are used:
// WEIGHTS becomes four f32 values, SCALE a u32 index and OFFSET a vec2f. An integer type fixed at
// the declaration would clash with those uses.
TEST(Translation, AbstractConstantsTakeTheirUsersTypes) {
    auto shader = wgsl::load(
        "const WEIGHTS = array(1, 2, 3, 4);\nconst SCALE = 3;\nconst OFFSET = vec2(1, -1);\n"
        "@fragment fn fs_main(@location(0) uv: vec2f) -> @location(0) vec4f {\n"
        "  let w: array<f32, 4> = WEIGHTS;\n  let u: u32 = SCALE;\n  let o: vec2f = uv + OFFSET;\n"
        "  return vec4f(w[u], f32(u), o);\n}\n");
    ASSERT_TRUE(shader) << shader.error().text();
    auto compiled = wgsl::compile(*shader, "fs_main");
    ASSERT_TRUE(compiled) << compiled.error().text();
    EXPECT_EQ(wgsl_test::spirv_val(compiled->spirv), "");
}

}  // namespace

namespace {

// Counts of Invariant decorations, split by where they sit: on a struct member, or on a variable
// that is itself the position.
struct Decorations {
    int member_invariants = 0;
    int variable_invariants = 0;  // on an id also decorated BuiltIn Position
};

// Reads the module without the translation's own parser, so a mistake there is not repeated here.
// Opcode 71 is OpDecorate and 72 OpMemberDecorate; decoration 18 is Invariant and 11 is BuiltIn,
// whose value 0 means Position.
Decorations invariant_decorations(const std::vector<std::uint32_t>& words) {
    std::vector<std::uint32_t> invariant_ids, position_ids;
    Decorations d;
    // Starts after the five header words and stops at a zero word count, which would otherwise
    // loop forever.
    for (std::size_t at = 5; at < words.size() && (words[at] >> 16) != 0; at += words[at] >> 16) {
        const std::uint32_t op = words[at] & 0xFFFF, count = words[at] >> 16;
        // The counts include the first word, so a member decoration has four words (struct,
        // member, decoration) and puts the decoration at `at + 3`, while OpDecorate has it at `at
        // + 2`.
        if (op == 72 && count == 4 && words[at + 3] == 18) ++d.member_invariants;
        if (op == 71 && count == 3 && words[at + 2] == 18) invariant_ids.push_back(words[at + 1]);
        if (op == 71 && count == 4 && words[at + 2] == 11 && words[at + 3] == 0) position_ids.push_back(words[at + 1]);
    }
    // Matched only after the walk, because an id's Invariant may come before or after its BuiltIn.
    for (std::uint32_t id : invariant_ids) d.variable_invariants += std::count(position_ids.begin(), position_ids.end(), id);
    return d;
}

TEST(Translation, AnInvariantPositionIsAVariableOfItsOwn) {
    // `invariants` serves twice: it is the expected number of decorated variables, and it says
    // whether the GLSL must contain the `invariant` qualifier.
    struct Case {
        const char* name;
        const char* source;
        bool flip;
        int invariants;
    };
    const char* in_struct =
        "struct Out { @invariant @builtin(position) clip: vec4f, @location(0) c: vec4f }\n"
        "@vertex fn v(@location(0) p: vec3f) -> Out { var o: Out; o.clip = vec4f(p, 1.0); o.c = o.clip; return o; }";
    const char* returned = "@vertex fn v(@location(0) p: vec3f) -> @invariant @builtin(position) vec4f { return vec4f(p, 1.0); }";
    const char* plain = "@vertex fn v(@location(0) p: vec3f) -> @builtin(position) vec4f { return vec4f(p, 1.0); }";
    // The flipped rows add a read and a write of `gl_Position.y`, so a single component is reached
    // as well as the whole vector. The last row checks that a position not marked invariant gains
    // no decoration.
    for (const Case& c : {Case{"struct member", in_struct, false, 1}, Case{"struct member, flipped", in_struct, true, 1},
                          Case{"return value", returned, false, 1}, Case{"return value, flipped", returned, true, 1},
                          Case{"not invariant", plain, true, 0}}) {
        SCOPED_TRACE(c.name);
        auto shader = wgsl::load(c.source);
        ASSERT_TRUE(shader) << shader.error().text();
        wgsl::GlslOptions options;
        options.flip_vertex_y = c.flip;
        auto compiled = wgsl::compile(*shader, "v", options);
        ASSERT_TRUE(compiled) << compiled.error().text();
        EXPECT_EQ(compiled->glsl.find("invariant gl_Position;") != std::string::npos, c.invariants == 1) << compiled->glsl;
        EXPECT_EQ(wgsl_test::spirv_val(compiled->spirv), "");
        const Decorations d = invariant_decorations(compiled->spirv);
        // Zero is expected in every row: an invariant position must have left its block, and a
        // plain one never had the decoration.
        EXPECT_EQ(d.member_invariants, 0);
        EXPECT_EQ(d.variable_invariants, c.invariants);
    }
}

TEST(Translation, AnInvariantBlockUsedOtherwiseIsAnErrorAndLeftAlone) {
    // Goes from GLSL to SPIR-V directly, so the words still have the position in its block.
    // `gl_PointSize` is another member of that block, so the write to it has an index the rewrite
    // refuses.
    auto words = wgsl::glsl_to_spirv(
        "#version 450\ninvariant gl_Position;\nvoid main() { gl_Position = vec4(1.0); gl_PointSize = 2.0; }\n",
        wgsl::Stage::Vertex, "v");
    ASSERT_TRUE(words) << words.error().text();
    // A full copy, because the rewrite works in place and the last check compares every word.
    const std::vector<std::uint32_t> before = *words;
    auto lifted = wgsl::lift_invariant_position(*words);
    ASSERT_FALSE(lifted);
    EXPECT_NE(lifted.error().message.find("other than the position"), std::string::npos) << lifted.error().message;
    EXPECT_EQ(*words, before);
}

}  // namespace
