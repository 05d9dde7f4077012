// The export command run as a player runs it, on the synthetic game data:
// its lines, its files (checked with the glTF validator when the build has
// it) and its failures.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "testing/gltf_validator.hpp"
#include "testing/fpm_writer.hpp"
#include "testing/game_data/shapes.hpp"
#include "testing/game_data/suite.hpp"
#include "testing/run_command.hpp"
#include "zvk_assets/glb.hpp"
#include "zvk_assets/texture.hpp"
#include "zvk_assets/vfs.hpp"

namespace {

namespace fs = std::filesystem;
using zvk_testing::shell_quoted;

// What one run left behind; `status` is the exit code, or -1 when the program did not end by
// exiting.
struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the real program through the shell on the suite's data and collects its exit code and both
// output streams. The streams go to separate files in the test's folder, so each can be compared
// exactly.
class Export : public zvk_testing::game_data::Suite {
protected:
    // On the suite's data, or on `data` when given.
    Ran run(const Words& words, std::optional<fs::path> data = std::nullopt) const {
        std::string line = game_line(words);
        if (data) {
            // Replaces the suite's line entirely: the program reads just the given folder, with
            // packs turned off, and the words follow the options.
            line = zvk_testing::program_line(ZVK_GAME_PROGRAM, dir.path(), {}) + " --data " +
                   shell_quoted(data->string()) + " --no-packs";
            for (const auto& w : words) line += " " + shell_quoted(w);
        }
        // The braces make both redirections cover the whole line.
        const auto result = zvk_testing::run_command("{ " + line + " >" + shell_quoted(path("out.txt").string()) +
                                                     " 2>" + shell_quoted(path("err.txt").string()) + "; }");
        // The status is in the form `waitpid` gives, so the exit code has to be taken out of it.
        return {WIFEXITED(result.status) ? WEXITSTATUS(result.status) : -1, zvk_testing::text_of(path("out.txt")),
                zvk_testing::text_of(path("err.txt"))};
    }
    // Not created here; the program makes it when it writes its first file.
    std::string out_dir() const { return path("OUT").string(); }
};

// A validator that is there but cannot run fails the test.
void validate(const std::vector<fs::path>& files) {
    // A missing validator fails where it is required and skips elsewhere. Both macros return from
    // this function alone, so a caller should have made its own checks before it calls.
    if (!fs::exists(ZVK_GLTF_VALIDATOR "/gltf-validator")) {
        if (zvk_testing::gltf_validator_required()) FAIL() << "gltf-validator is not installed in CI";
        GTEST_SKIP() << "gltf-validator is not installed (scripts/install-gltf-validator)";
    }
    // The macros are string literals joined at compile time; one run takes all the files as
    // arguments.
    std::string command = "NODE_PATH='" ZVK_GLTF_VALIDATOR "' node '" ZVK_GLTF_VALIDATE_JS "'";
    for (const auto& f : files) command += " " + shell_quoted(f.string());
    const auto result = zvk_testing::run_command(command);
    EXPECT_EQ(result.status, 0) << result.output;
}

TEST_F(Export, WritesEachModelAtItsSlotAndReportsIt) {
    // Two kinds of name in one run: a team's model goes to a slot under players, a ball to one
    // under props.
    const Ran r = run({"export", "teams/england/keeper.fpm", "root/balls/lobbet.fpm", "--out", out_dir()});
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path keeper = path("OUT/players/england/keeper.glb");
    const fs::path ball = path("OUT/props/lobbet.glb");
    // Compared as one string, so the lines must also come in the order of the words on the command
    // line.
    EXPECT_EQ(r.out, "teams/england/keeper.fpm: " + keeper.string() +
                         " (3 meshes, 2036 vertices, 24 joints, 0 morph channels, 3 textures)\n"
                         "root/balls/lobbet.fpm: " +
                         ball.string() + " (1 meshes, 151 vertices, 0 joints, 0 morph channels, 1 textures)\n");
    EXPECT_EQ(r.err, "");
    // No temporary is left beside the files.
    std::size_t files = 0;
    // Folders add 0 and files add 1, so a leftover temporary would make the count 3 or more.
    for (const auto& e : fs::recursive_directory_iterator(path("OUT"))) files += e.is_regular_file();
    EXPECT_EQ(files, 2u);

    // The import reads the keeper back skinned.
    auto vfs = zvk_assets::vfs::Vfs::open(data_dir->path());
    ASSERT_TRUE(vfs);
    const auto index = zvk_assets::texture::TextureIndex::build(*vfs);
    auto original = zvk_assets::model::load(*vfs, index, "teams/england/keeper.fpm");
    ASSERT_TRUE(original);
    ASSERT_TRUE(original->skeleton);
    // Loaded against the original's skeleton, so a joint that finds no counterpart there would be
    // listed in the report.
    auto back = zvk_assets::glb::load(*vfs, index, keeper.string(), original->skeleton->path, "teams/england/keeper",
                                      true);
    ASSERT_TRUE(back) << back.error().text();
    // The same number the export printed, so every vertex comes back skinned.
    EXPECT_EQ(back->report.skinned_vertices, 2036u);
    EXPECT_TRUE(back->report.unmatched_joints.empty());
    ASSERT_EQ(back->model.meshes.size(), 3u);
    // Compared exactly, with no tolerance: positions must come through unchanged.
    EXPECT_EQ(back->model.meshes[0].positions, original->meshes[0].positions);
    // Comes last because it may skip the test, and by then everything above has been checked.
    validate({keeper, ball});
}

TEST_F(Export, FailuresAndNoModels) {
    const Ran missing = run({"export", "teams/england/nobody.fpm", "--out", out_dir()});
    EXPECT_EQ(missing.status, 1);
    // The name stands twice: the export puts it in front of the loader's message, which itself
    // begins with the name.
    EXPECT_EQ(missing.err,
              "zvk-game: teams/england/nobody.fpm: teams/england/nobody.fpm: not found in the game data\n");

    // A name whose slot climbs out of the folder is refused before anything is read.
    const std::string climbing = "teams/x/../../../../escaped.fpm";
    // The parts of the slot are refused as they stand, so the message repeats the name unresolved.
    const Ran refused = run({"export", climbing, "--out", out_dir()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "zvk-game: " + climbing + ": not a name that can be written under " + out_dir() + "\n");
    // Looks in the test's folder and in the one above it for a file that got out.
    EXPECT_FALSE(fs::exists(path("escaped.glb")));
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "escaped.glb"));

    // No models is a success: nothing is printed, and not even the output folder is made.
    const Ran none = run({"export", "--out", out_dir()});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out + none.err, "");
    EXPECT_FALSE(fs::exists(path("OUT")));
}

TEST_F(Export, AMaterialWhoseTextureDoesNotReadIsWrittenUntextured) {
    namespace gd = zvk_testing::game_data;
    // One quad for each of two materials, which gives the 2 meshes and 8 vertices in the report.
    // The material names match the two banks written below.
    dir.write("data/models/thing.fpm", zvk_testing::fpm::write(gd::model_of({"broken", "check"},
                                                                            {gd::quad(2, 0, 1, 1, 0), gd::quad(1, 0, 1, 1, 1)})));
    // A bank whose directory reads but whose picture is cut short.
    auto broken = gd::check_bank("brk", {0, 0, 0, 255}, {255, 255, 255, 255});
    broken.resize(broken.size() / 2);
    dir.write("data/models/broken.fsh", broken);
    dir.write("data/models/check.fsh", gd::check_bank("chk", {0, 0, 0, 255}, {255, 255, 255, 255}));
    const Ran r = run({"export", "models/thing.fpm", "--out", out_dir()}, path("data"));
    // The unreadable texture must not turn into a failed run.
    ASSERT_EQ(r.status, 0) << r.err;
    // "models" appears twice: the slot puts its own folder in front of a name that already begins
    // with one.
    const fs::path file = path("OUT/models/models/thing.glb");
    // One texture is counted, since the broken one is left out and named on its own line, which
    // goes to standard output.
    EXPECT_EQ(r.out, "models/thing.fpm: " + file.string() +
                         " (2 meshes, 8 vertices, 0 joints, 0 morph channels, 1 textures)\n"
                         "  broken: its texture did not read; written untextured\n");
    validate({file});
}

}  // namespace
