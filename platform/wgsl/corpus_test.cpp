// Every shader of the corpus parses, validates, translates for each of its
// entry points, and the SPIR-V passes spirv-val.
#include "wgsl/wgsl.hpp"

#include "wgsl/test_files.hpp"

#include <gtest/gtest.h>

namespace {

// The optional first file supplies declarations that the shader itself relies on, so the two are
// loaded as one text. Every listed entry point is compiled from that same loaded shader.
struct Case {
    const char* name;
    const char* interface;  // text compiled ahead of the shader, or nullptr
    const char* file;
    std::vector<std::string> entry_points;
};

// Entry points are listed by hand: one added to a shader file is not compiled by this test until
// its name is added to the row. Row names become test names, so they must stay distinct once
// punctuation and spaces are replaced.
const Case kCases[] = {
    {"original look", nullptr, "system/shader.wgsl", {"vs_main", "fs_main"}},
    {"stock material", "system/remaster.wgsl", "system/remaster_main.wgsl", {"vs_main", "fs_main"}},
    {"new material text", "system/remaster.wgsl", "system/new_material.wgsl", {"vs_main", "fs_main"}},
    {"shadow", nullptr, "system/shadow.wgsl", {"vs_main", "fs_cut"}},
    {"full-screen vertex", nullptr, "system/common.wgsl", {"vs_main"}},
    {"composite", nullptr, "system/composite.wgsl", {"vs_main", "fs_main"}},
    {"ssao", nullptr, "system/ssao.wgsl", {"vs_main", "fs_main"}},
    {"probes", nullptr, "system/probes.wgsl", {"vs_main", "fs_main"}},
    {"present", "system/post.wgsl", "system/present.wgsl", {"vs_main", "fs_main"}},
    {"new post text", "system/post.wgsl", "system/new_post.wgsl", {"vs_main", "fs_main"}},
    {"greyscale", "system/post.wgsl", "pack/post_greyscale.wgsl", {"fs_main"}},
    {"vignette", "system/post.wgsl", "pack/post_vignette.wgsl", {"fs_main"}},
    {"chromatic", "system/post.wgsl", "pack/post_chromatic.wgsl", {"fs_main"}},
    {"blur", "system/post.wgsl", "pack/post_blur.wgsl", {"fs_main"}},
    {"depth fog", "system/post.wgsl", "pack/post_depth_fog.wgsl", {"fs_main"}},
    {"grain", "system/post.wgsl", "pack/post_grain.wgsl", {"fs_main"}},
    {"sharpen", "system/post.wgsl", "pack/post_sharpen.wgsl", {"fs_main"}},
    {"water", "system/remaster.wgsl", "pack/material_water.wgsl", {"vs_main", "fs_main"}},
    {"toon", "system/remaster.wgsl", "pack/material_toon.wgsl", {"fs_main"}},
    {"glow", "system/remaster.wgsl", "pack/material_glow.wgsl", {"fs_main"}},
    {"rim", "system/remaster.wgsl", "pack/material_rim.wgsl", {"fs_main"}},
    {"gradient", nullptr, "pack/fullscreen_gradient.wgsl", {"vs", "fs"}},
    {"blit", nullptr, "pack/fullscreen_blit.wgsl", {"vs_main", "fs_main"}},
    {"histogram", nullptr, "pack/compute_histogram.wgsl", {"main"}},
    {"triplanar", nullptr, "pack/material_triplanar.wgsl", {"vs_main", "fs_main"}},
    {"language features", nullptr, "pack/features.wgsl", {"fs_main", "cs_main"}},
};

class Corpus : public testing::TestWithParam<Case> {};

TEST_P(Corpus, CompilesToValidSpirv) {
    const Case& c = GetParam();
    std::string text;
    if (c.interface) text = wgsl_test::read_testdata(c.interface) + "\n";
    text += wgsl_test::read_testdata(c.file);
    auto shader = wgsl::load(text);
    // Fatal, since the loop below dereferences the shader.
    ASSERT_TRUE(shader) << c.file << ": " << shader.error().text();
    for (const std::string& name : c.entry_points) {
        auto compiled = wgsl::compile(*shader, name);
        // A failed translation ends the whole case, so later entry points of the same shader are
        // not tried. A complaint from spirv-val does not: the next entry point still runs, and the
        // GLSL is printed with the message.
        ASSERT_TRUE(compiled) << c.file << " " << name << ": " << compiled.error().text();
        EXPECT_EQ(wgsl_test::spirv_val(compiled->spirv), "") << c.file << " " << name << "\n" << compiled->glsl;
    }
}

INSTANTIATE_TEST_SUITE_P(Shaders, Corpus, testing::ValuesIn(kCases), [](const testing::TestParamInfo<Case>& info) {
    std::string n;
    // GoogleTest allows only letters, digits and underscores here, so `full-screen vertex` becomes
    // `full_screen_vertex`.
    for (char ch : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
});

// The interfaces' line counts are what the pack shader checks count lines from.
TEST(Corpus, InterfacesEndWithOneLineFeed) {
    // These are the files placed ahead of other shaders in the table above. An extra or missing
    // line feed at their end would shift every line that follows in the joined text.
    for (const char* f : {"system/remaster.wgsl", "system/post.wgsl"}) {
        const std::string text = wgsl_test::read_testdata(f);
        // `back()` on an empty string is undefined, so an empty file has to stop the test here.
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n') << f;
        // Together the two checks accept a text ending in `}` and one line feed, and refuse it
        // with none or with two.
        EXPECT_NE(text[text.size() - 2], '\n') << f;
    }
}

}  // namespace
