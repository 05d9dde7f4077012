/*
 * Reads shader lists from two packs written to a temporary folder and checks what is kept, in
 * which order, and what is reported for the rest. `write_library` lays out the files. One test
 * builds its stack from a profile in memory, while the thread test reaches the same packs through
 * the environment and the profile file. Both compare standard error with `expected_errors`, so a
 * change to the pack lists has to be matched there.
 */
#include "zvk_game/packs/shaders.hpp"

#include <cstdio>
#include <cstdlib>
#include <latch>
#include <limits>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/pack_writer.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_packs/stack.hpp"

namespace zvk_game::packs {
namespace {

namespace fs = std::filesystem;
using zvk_testing::write_file;

// Two packs, "t.top" over "t.bottom". The top pack's list names a missing
// file, three that climb out of its shaders folder towards a real file,
// one with a leading slash, and a file that is not UTF-8.
struct Library {
    // Plain paths into the test's temporary folder, which has to outlive them.
    fs::path packs;
    fs::path profile;
};

Library write_library(const fs::path& root) {
    Library lib{root / "packs", root / "profile.ron"};
    const fs::path top = lib.packs / "top";
    const fs::path bottom = lib.packs / "bottom";
    // The folder is called `top` and the id is `t.top`, so a pack has to be recognised by its
    // manifest, not by its folder's name.
    zvk_testing::write_pack(top, {.id = "t.top"});
    zvk_testing::write_pack(bottom, {.id = "t.bottom"});
    write_file(top, "shaders/shaders.ron",
               "Shaders(\n"
               "  materials: [\n"
               "    Material(file: \"water.wgsl\", textures: [\"*water*\"], materials: [\"pool\"]),\n"
               "    Material(file: \"missing.wgsl\"),\n"
               "    Material(file: \"../x.wgsl\"),\n"
               "    Material(file: \"a/../../x.wgsl\"),\n"
               "    Material(file: \"..\\\\x.wgsl\"),\n"
               "    Material(file: \"/Lead.wgsl\", materials: [\"lead*\"]),\n"
               "  ],\n"
               "  post: [\n"
               "    Post(file: \"grade.wgsl\", params: [1, NaN, inf]),\n"
               "    Post(file: \"bad.wgsl\", params: [4]),\n"
               "  ],\n"
               ")\n");
    write_file(top, "shaders/water.wgsl", "// water\n");
    // The list asks for "/Lead.wgsl": the look-up has to drop the leading slash and ignore case to
    // find this.
    write_file(top, "shaders/lead.wgsl", "// lead\n");
    write_file(top, "shaders/grade.wgsl", "// grade\n");
    // The bytes ff and fe cannot occur in UTF-8, so the file is found but its text is refused.
    write_file(top, "shaders/bad.wgsl", "// \xff\xfe not text\n");
    // A real file where `../x.wgsl` and `a/../../x.wgsl` lead, so their errors come from the
    // refusal to climb, not from a missing file.
    write_file(top, "x.wgsl", "// outside the shaders folder\n");
    write_file(lib.packs, "x.wgsl", "// outside the pack\n");
    // The backslash and capitals must still lead to `sub/glass.wgsl`. The pass gives ten numbers,
    // more than the eight a pass holds.
    write_file(bottom, "shaders/shaders.ron",
               "Shaders(materials: [Material(file: \"Sub\\\\Glass.WGSL\", textures: [\"glass/*\"])],\n"
               "        post: [Post(file: \"many.wgsl\", params: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10])])\n");
    write_file(bottom, "shaders/sub/glass.wgsl", "// glass\n");
    write_file(bottom, "shaders/many.wgsl", "// many\n");
    write_file(root, "profile.ron",
               zvk_testing::profile_ron({.packs_dir = lib.packs.string(), .packs = {{"t.top", true}, {"t.bottom", true}}}));
    return lib;
}

// Material files come first, in list order, then the post passes, which is why bad.wgsl is last.
// Names are printed as the list spells them.
const char* const expected_errors =
    "t.top:shaders/missing.wgsl: no such file\n"
    "t.top:shaders/../x.wgsl: no such file\n"
    "t.top:shaders/a/../../x.wgsl: no such file\n"
    "t.top:shaders/..\\x.wgsl: no such file\n"
    "t.top:shaders/bad.wgsl: stream did not contain valid UTF-8\n";

// Builds the profile directly, so this path depends on neither the environment nor the profile
// file.
zvk_packs::Stack stack_of(const Library& lib) {
    zvk_packs::Profile profile;
    profile.packs_dir = lib.packs;
    profile.packs = {{"t.top", true}, {"t.bottom", true}};
    return zvk_packs::Stack::from_profile(profile, std::nullopt);
}

TEST(ReadShaders, KeepsTheStackOrderAndLeavesOutWhatDoesNotRead) {
    zvk_testing::TempDir tmp;
    const Library lib = write_library(tmp.path());
    const zvk_packs::Stack stack = stack_of(lib);
    ASSERT_EQ(stack.packs.size(), 2u);

    // Captures around the one call, so that nothing else can add to the compared text.
    testing::internal::CaptureStderr();
    const zvk_render::custom::Shaders shaders = read_shaders(stack);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected_errors);

    // Seven materials are listed; the missing one and the three that climb out fall away.
    ASSERT_EQ(shaders.materials.size(), 3u);  // top pack first
    EXPECT_EQ(shaders.materials[0].name, "t.top:shaders/water.wgsl");
    EXPECT_EQ(shaders.materials[0].source, "// water\n");
    EXPECT_EQ(shaders.materials[0].textures, std::vector<std::string>{"*water*"});
    EXPECT_EQ(shaders.materials[0].materials, std::vector<std::string>{"pool"});
    // The name is "shaders/" plus the entry as written, hence the double slash; only the look-up
    // ignores it.
    EXPECT_EQ(shaders.materials[1].name, "t.top:shaders//Lead.wgsl");
    EXPECT_EQ(shaders.materials[1].source, "// lead\n");
    EXPECT_EQ(shaders.materials[2].name, "t.bottom:shaders/Sub\\Glass.WGSL");
    EXPECT_EQ(shaders.materials[2].source, "// glass\n");

    ASSERT_EQ(shaders.post.size(), 2u);  // bottom pack first
    EXPECT_EQ(shaders.post[0].name, "t.bottom:shaders/many.wgsl");
    // The first eight of the ten numbers are kept, and 9 and 10 are dropped.
    EXPECT_EQ(shaders.post[0].params, (std::array<float, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(shaders.post[1].name, "t.top:shaders/grade.wgsl");
    EXPECT_EQ(shaders.post[1].source, "// grade\n");
    // NaN never reaches the GPU; infinity is a number the shader may test.
    const float inf = std::numeric_limits<float>::infinity();
    // Given 1, NaN and inf: NaN becomes 0, and the five places without a number stay 0.
    EXPECT_EQ(shaders.post[1].params, (std::array<float, 8>{1, 0, inf, 0, 0, 0, 0, 0}));

    // The pattern look-up takes the list as read.
    EXPECT_EQ(shaders.material_for("Pool", std::nullopt), 1);
    // The result is a position counted from 1, so 2 is `materials[1]`, whose pattern is "lead*".
    EXPECT_EQ(shaders.material_for("lead_pipe", std::nullopt), 2);
    EXPECT_EQ(shaders.material_for("x", "glass\\pane.fsh"), 3);
}

TEST(ReadShaders, AnEmptyStackHasNoShaders) {
    testing::internal::CaptureStderr();
    const auto shaders = read_shaders(zvk_packs::Stack::from_profile({}, std::nullopt));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(shaders.materials.empty());
    EXPECT_TRUE(shaders.post.empty());
}

// The process-wide list is built once per process: the case runs in a child
// of its own, which ends with its verdict.
TEST(ProcessShaders, EightThreadsReadTheFilesOnce) {
    zvk_testing::TempDir tmp;
    const Library lib = write_library(tmp.path());
    zvk_testing::ScopedEnv env;
    // Set before the child starts, which inherits both values. The profile names the packs folder
    // itself, so the library can point at a folder that is not created.
    env.set("ZVK_PROFILE", lib.profile.string());
    env.set("ZVK_LIBRARY", (tmp.path() / "empty-library").string());
    // The error text must match exactly, so a second reading of the files would fail by printing
    // each line twice. The child leaves through `_Exit`, which runs no destructors, so `tmp` and
    // `env` are left to the parent.
    EXPECT_EXIT(
        {
            std::latch start(8);
            std::shared_ptr<const zvk_render::custom::Shaders> seen[8];
            std::vector<std::thread> threads;
            for (int k = 0; k < 8; ++k)
                threads.emplace_back([&, k] {
                    // Holds every thread until the eighth arrives, so that the first calls overlap
                    // as closely as possible.
                    start.arrive_and_wait();
                    // Each thread writes its own slot, and the slots are read after the joins, so
                    // no lock is needed.
                    seen[k] = shaders();
                });
            for (auto& t : threads)
                t.join();
            bool same = seen[0] && seen[0]->materials.size() == 3 && seen[0]->post.size() == 2;
            for (const auto& s : seen)
                same = same && s == seen[0];
            std::fflush(nullptr);
            std::_Exit(same && shaders() == seen[0] ? 0 : 1);
        },
        testing::ExitedWithCode(0), testing::Eq(std::string(expected_errors)));
}

}  // namespace
}  // namespace zvk_game::packs
