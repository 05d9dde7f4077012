/*
 * Tests how pack shaders are checked against the two real WGSL interfaces, with no GPU involved.
 * Some tests go through `check_material`, `check_post` or `check` and read the returned error
 * text. Others join interface and source by one line feed themselves and hand the text to
 * `wgsl::load` for reflected struct layouts, or to `wgsl::compile_all` for SPIR-V that SPIRV-Tools
 * then validates. The tests share only constant sample shaders, so their order does not matter.
 */
#include <algorithm>
#include <string>

#include <gtest/gtest.h>
#include <fmt/format.h>
#include <spirv-tools/libspirv.hpp>

#include "wgsl/wgsl.hpp"
#include "zvk_render/custom.hpp"
#include "zvk_render/shader_text.hpp"

namespace zvk_render::custom {
namespace {

// Counts line feeds, so a last line without one is left out: "a\nb" gives 1.
std::size_t lines_of(const char* text) {
    const std::string s(text);
    return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n'));
}

// Declares none of `VsOut`, `FsOut`, `material_texel`, `alpha_cut` or `shade`, so it compiles only
// behind the material interface.
const char* const tinted_material = R"(@fragment
fn fs_main(v: VsOut, @builtin(front_facing) front: bool) -> FsOut {
    let texel = material_texel(v.uv);
    if (alpha_cut(texel.a * v.color.a)) {
        discard;
    }
    var out = shade(v, front, texel);
    out.colour = vec4<f32>(out.colour.rgb * vec3<f32>(1.0, 0.8, 0.6), out.colour.a);
    return out;
}
)";

// `param(0u)` is the distance from the eye past which a pixel keeps its own colour, as it also
// does at depth 1.0 or more; `param(1u)` is the strength of the tone, 0 leaving the picture as it
// was.
const char* const sepia_post = R"(@fragment
fn fs_main(p: PostIn) -> @location(0) vec4<f32> {
    let c = picture_at(p.uv);
    let grey = dot(c.rgb, vec3<f32>(0.3, 0.59, 0.11));
    let far = depth_at(p.uv) >= 1.0 || length(world_at(p.uv) - post.eye.xyz) > param(0u);
    let tone = mix(c.rgb, vec3<f32>(grey * 1.1, grey, grey * 0.8), param(1u));
    return vec4<f32>(select(tone, c.rgb, far), c.a);
}
)";

TEST(PackShaderCheck, InterfacesEndWithALineFeed) {
    for (const char* text : {remaster_wgsl, post_wgsl, remaster_main_wgsl}) {
        const std::string s(text);
        // `back()` on an empty string is undefined, so an empty text has to end the test first.
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(s.back(), '\n');
    }
}

// The renderer writes these uniforms byte for byte.
TEST(PackShaderCheck, InterfaceUniformLayouts) {
    auto material = wgsl::load(std::string(remaster_wgsl) + "\n" + remaster_main_wgsl);
    ASSERT_TRUE(material) << material.error().text();
    // The post interface has no `fs_main` of its own, so a minimal one is added to make a whole
    // shader.
    auto post = wgsl::load(std::string(post_wgsl) + "\n" + "@fragment fn fs_main() -> @location(0) vec4<f32> { return vec4<f32>(param(0u)); }");
    ASSERT_TRUE(post) << post.error().text();
    const wgsl::StructLayout* frame = wgsl::find_struct(material->reflection, "Frame");
    const wgsl::StructLayout* mat = wgsl::find_struct(material->reflection, "Material");
    const wgsl::StructLayout* post_layout = wgsl::find_struct(post->reflection, "Post");
    ASSERT_TRUE(frame && mat && post_layout);
    EXPECT_EQ(frame->size, 480u);
    EXPECT_EQ(mat->size, 48u);
    EXPECT_EQ(post_layout->size, 176u);
    // A member that is missing or renamed gives ~0u, which equals none of the offsets below, so it
    // fails the comparison instead of passing unnoticed.
    auto offset_of = [](const wgsl::StructLayout* s, const char* name) {
        for (const auto& m : s->members)
            if (m.name == name) return m.offset;
        return ~0u;
    };
    EXPECT_EQ(offset_of(frame, "baked"), 176u);
    EXPECT_EQ(offset_of(frame, "cascades"), 192u);
    EXPECT_EQ(offset_of(frame, "splits"), 384u);
    EXPECT_EQ(offset_of(frame, "time"), 464u);
    // The 8 floats of `PostPass::params` take 32 bytes, and 128 + 32 = 160 is where `engine`
    // begins. The GPU test fills its uniform by these same offsets.
    EXPECT_EQ(offset_of(post_layout, "params"), 128u);
    EXPECT_EQ(offset_of(post_layout, "engine"), 160u);
}

TEST(PackShaderCheck, StockAndPackShadersPassAndCompile) {
    auto stock = check_material(remaster_main_wgsl);
    EXPECT_TRUE(stock) << stock.error();
    auto material = check_material(tinted_material);
    EXPECT_TRUE(material) << material.error();
    auto post = check_post(sepia_post);
    EXPECT_TRUE(post) << post.error();

    spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_1);
    std::string complaints;
    // The validator reports through this callback. It holds `complaints` by reference, so the
    // string has to outlive the last `Validate` call and is emptied before each module to keep
    // messages apart.
    tools.SetMessageConsumer([&](spv_message_level_t, const char*, const spv_position_t&, const char* message) {
        complaints += message;
        complaints += '\n';
    });
    const std::pair<const char*, const char*> joined[] = {
        {remaster_wgsl, remaster_main_wgsl}, {remaster_wgsl, tinted_material}, {post_wgsl, sepia_post}};
    for (const auto& [interface, source] : joined) {
        auto compiled = wgsl::compile_all(std::string(interface) + "\n" + source);
        ASSERT_TRUE(compiled) << compiled.error().text();
        ASSERT_EQ(compiled->size(), 2u);  // vs_main and fs_main
        for (const wgsl::Compiled& c : *compiled) {
            complaints.clear();
            EXPECT_TRUE(tools.Validate(c.spirv)) << c.entry.name << ": " << complaints << "\n" << c.glsl;
        }
    }
}

TEST(PackShaderCheck, ErrorsArePlacedInThePacksLines) {
    // A syntax error on the pack's first line.
    auto syntax = check_material("fn fs_main( {");
    ASSERT_FALSE(syntax);
    EXPECT_EQ(syntax.error().rfind("line 1:", 0), 0u) << syntax.error();
    EXPECT_NE(syntax.error().find(": ", 7), std::string::npos);

    auto third = check_post("// a pass\n\nfn f() -> f32 { return 1.0 }\n");
    ASSERT_FALSE(third);
    EXPECT_EQ(third.error().rfind("line 3:", 0), 0u) << third.error();

    // A validation error in the pack's text carries its label.
    auto unknown = check_post("@fragment fn fs_main() -> @location(0) vec4<f32> { return nothing; }");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().rfind("line 1:", 0), 0u) << unknown.error();

    // A second `frame` clashes with the interface's: the pack's line is
    // named, and the interface's in the label.
    auto twice = check_material(std::string("var<private> frame: f32;\n") + remaster_main_wgsl);
    ASSERT_FALSE(twice);
    const std::string interface(remaster_wgsl);
    const std::size_t at = interface.find("var<uniform> frame: Frame;");
    ASSERT_NE(at, std::string::npos);
    // Line numbers start at 1: the line feeds before the declaration, plus one. Counting them here
    // keeps the test right when the interface gains or loses lines.
    const auto frame_line = std::count(interface.begin(), interface.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1;
    // Column 14 is the name itself: `var<private>` fills columns 1 to 12 and a space is column 13.
    EXPECT_EQ(twice.error().rfind("line 1:14: redefinition of `frame`", 0), 0u) << twice.error();
    EXPECT_NE(twice.error().find("(first declared at line " + std::to_string(frame_line) + ":"), std::string::npos)
        << twice.error();

    // Only the interface's own names are taken: a pack may have helpers
    // of any other name.
    for (const char* helper : {"lum", "luminance", "tonemap"}) {
        const std::string source = fmt::format("fn {}(c: vec3<f32>) -> f32 {{ return c.x; }}\n", helper);
        auto own = check_material(source + remaster_main_wgsl);
        EXPECT_TRUE(own) << helper << ": " << own.error();
    }

    // An interface with an error of its own: the place stays in its lines.
    const std::string broken = "struct A { x: f32, };\nvar<private> a: B;\n";
    auto inside = check(broken, "@fragment fn fs_main() -> @location(0) vec4<f32> { return vec4<f32>(0.0); }");
    ASSERT_FALSE(inside);
    EXPECT_EQ(inside.error().rfind("(the engine's interface, line 2) ", 0), 0u) << inside.error();
    // The source's line 1 follows the interface's lines and the joining one.
    auto after = check(broken.substr(0, 22), "\nfn fs_main( {");
    ASSERT_FALSE(after);
    EXPECT_EQ(after.error().rfind("line 2:", 0), 0u) << after.error();
    auto unterminated = check("const K = 1;", "fn fs_main( {");
    ASSERT_FALSE(unterminated);
    EXPECT_EQ(unterminated.error().rfind("line 1:", 0), 0u) << unterminated.error();
}

TEST(PackShaderCheck, AFragmentFsMainIsRequired) {
    // In turn: no entry point at all, the right name on the wrong stage, and the right stage under
    // another name.
    const char* const sources[] = {
        "",
        "@vertex fn fs_main() -> @builtin(position) vec4<f32> { return vec4<f32>(0.0); }",
        "@fragment fn main(p: PostIn) -> @location(0) vec4<f32> { return picture_at(p.uv); }",
    };
    for (const char* source : sources) {
        auto r = check_post(source);
        ASSERT_FALSE(r) << source;
        EXPECT_EQ(r.error(), "no `@fragment fn fs_main`");
    }
    auto material = check_material("");
    ASSERT_FALSE(material);
    EXPECT_EQ(material.error(), "no `@fragment fn fs_main`");
    EXPECT_GT(lines_of(remaster_wgsl), 100u);
}

}  // namespace
}  // namespace zvk_render::custom
