/*
 * Drives `SceneFile` with made-up clock instants and hand-set file times, so the half-second
 * interval and the modification-time rule are tested without sleeping. The fixture gives each test
 * its own folders and points the environment at them; `save` writes a scene, and `check` asks for
 * the scene at an instant and returns its width with what was printed. The width tells which scene
 * is in use. Steps within a test build on each other, because a `SceneFile` remembers its last
 * check and what it last found.
 */
#include "zvk_game/hud/scene_file.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <filesystem>
#include <string>

#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_game/hud/hud.hpp"
#include "zvk_hud/built_in.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using zvk_game::hud::Instant;
using zvk_game::hud::SceneFile;
using zvk_testing::ScopedEnv;
using zvk_testing::TempDir;

// The name must be one that has a built-in text, since the lookup is dereferenced as it is.
zvk_hud::Scene built_in(const char* name) { return zvk_hud::Scene::from_ron(*zvk_hud::built_in(name)).value(); }

// A scene told apart from the others by its design size.
std::string scene_text(float width) {
    // The built-in match scene is 640 wide, so a test has to pass another width to tell a file's
    // scene from it.
    zvk_hud::Scene scene;
    scene.design = {width, 480};
    return scene.to_ron().value();
}

class SceneFileTest : public ::testing::Test {
protected:
    TempDir library;
    TempDir scenes;
    ScopedEnv env;
    // Instants are only added to this one, so no test depends on how long it takes to run.
    const Instant t0 = Instant{} + 1h;
    const fs::file_time_type m0 = fs::file_time_type::clock::now() - 1h;

    void SetUp() override {
        env.set("ZVK_LIBRARY", library.path().string());
        env.set("ZVK_PROFILE", std::nullopt);
        env.set("ZVK_HUD_SCENES", scenes.path().string());
    }

    // Saves match.ron with the given modification time.
    fs::path save(const std::string& text, fs::file_time_type mtime) {
        // The time is set after the write, because writing stamps the file with the current time.
        const fs::path path = scenes.write("match.ron", text);
        fs::last_write_time(path, mtime);
        return path;
    }

    // The scene's design width after a check at `at`, and what it printed.
    std::pair<float, std::string> check(SceneFile& file, Instant at) {
        // The capture spans just this one call, so a report is tied to the check that caused it.
        testing::internal::CaptureStderr();
        const float width = file.get(at).design[0];
        return {width, testing::internal::GetCapturedStderr()};
    }
};

TEST_F(SceneFileTest, WithoutFilesOrPacksBothScenesAreBuiltInAndQuiet) {
    // With the variable unset the path comes from the pack stack, and the library folder is empty,
    // so there is no file at all.
    env.set("ZVK_HUD_SCENES", std::nullopt);
    EXPECT_FALSE(zvk_game::hud::scene_path("match.ron"));
    zvk_game::hud::Hud hud;
    testing::internal::CaptureStderr();
    EXPECT_EQ(hud.match_scene.get(t0), built_in("match"));
    EXPECT_EQ(hud.challenge_scene.get(t0), built_in("challenge"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(SceneFileTest, PathFollowsTheVariable) {
    EXPECT_EQ(zvk_game::hud::scene_path("challenge.ron"), scenes.path() / "challenge.ron");
}

TEST_F(SceneFileTest, SavesShowAtTheNextCheckHalfASecondOnDeletionBringsTheBuiltInBack) {
    SceneFile file("match.ron", *zvk_hud::built_in("match"));
    const std::string path = (scenes.path() / "match.ron").string();
    const std::string again = "HUD: read " + path + " again\n";

    // This first check finds no file and prints nothing, and it starts the half second at `t0`.
    EXPECT_EQ(check(file, t0), std::make_pair(640.0f, std::string()));
    save(scene_text(320), m0);
    EXPECT_EQ(check(file, t0 + 499ms), std::make_pair(640.0f, std::string())) << "looked at too soon";
    // The limit is inclusive: 500 ms is enough. The file is read here for the first time, yet the
    // report says "again", since the check at `t0` already counted as the first read.
    EXPECT_EQ(check(file, t0 + 500ms), std::make_pair(320.0f, again));

    // A second save within half a second waits for the check after it.
    save(scene_text(400), m0 + 1s);
    // The last check was at 500 ms, so 900 is only 400 ms later, while 1000 is exactly half a
    // second later.
    EXPECT_EQ(check(file, t0 + 900ms).first, 320.0f);
    EXPECT_EQ(check(file, t0 + 1000ms), std::make_pair(400.0f, again));

    // Only the modification time says the file changed.
    save(scene_text(500), m0 + 1s);
    EXPECT_EQ(check(file, t0 + 2s), std::make_pair(400.0f, std::string()));

    // A save that does not parse leaves the scene in use.
    save("(design: oops", m0 + 2s);
    const auto [kept, printed] = check(file, t0 + 3s);
    EXPECT_EQ(kept, 400.0f);
    EXPECT_EQ(printed.rfind(path + ": ", 0), 0u) << printed;
    // The parser's wording is left open, but it must say something.
    EXPECT_NE(printed, path + ": \n");
    // The failed read still records the file's time, so the same broken save is not reported at
    // every check.
    EXPECT_EQ(check(file, t0 + 4s), std::make_pair(400.0f, std::string())) << "a broken file is read once";

    fs::remove(path);
    EXPECT_EQ(check(file, t0 + 5s), std::make_pair(640.0f, again));
    // The same instant causes no new check; this compares the whole scene, where the width alone
    // would not prove it is the built-in one.
    EXPECT_EQ(file.get(t0 + 5s), built_in("match"));
    EXPECT_EQ(check(file, t0 + 6s), std::make_pair(640.0f, std::string()));
}

TEST_F(SceneFileTest, AFirstReadThatFailsGivesTheBuiltInScene) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        // Null where the wording is left to the parser; then only the path in front is checked.
        const char* error;
    };
    const std::vector<Case> cases = {
        {"unparsable", [](const fs::path& p) { std::ofstream(p) << "not a scene"; }, nullptr},
        {"not UTF-8", [](const fs::path& p) { std::ofstream(p) << "(design: \xff)"; }, "stream did not contain valid UTF-8"},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "Is a directory"},
    };
    for (const Case& c : cases) {
        const fs::path path = scenes.path() / "challenge.ron";
        // `remove_all` clears whatever the case before left at this path, a file or a folder.
        fs::remove_all(path);
        c.make(path);
        // A new object for each case, so that each one is a first read.
        SceneFile file("challenge.ron", *zvk_hud::built_in("challenge"));
        testing::internal::CaptureStderr();
        EXPECT_EQ(file.get(t0), built_in("challenge")) << c.what;
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(printed.rfind(path.string() + ": ", 0), 0u) << c.what << ": " << printed;
        if (c.error) {
            EXPECT_EQ(printed, path.string() + ": " + c.error + "\n") << c.what;
        }
    }
}

}  // namespace
