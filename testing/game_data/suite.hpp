#pragma once
// A test suite over the synthetic game data, written once for the suite,
// with a folder of each test's own, where zvk-game runs as a player runs
// it. For the test programs that are given ZVK_GAME_PROGRAM.

#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "testing/game_data/game_data.hpp"
#include "testing/run_command.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/png_decode.hpp"
#include "zvk_core/files.hpp"

namespace zvk_testing::game_data {

struct Outcome {
    int status = -1;  // the exit status; -1 when it did not exit
    std::string err;  // standard error
};

class Suite : public ::testing::Test {
protected:
    using Words = std::vector<std::string>;
    using Env = std::vector<std::pair<std::string, std::string>>;

    static void SetUpTestSuite() {
        data_dir = new TempDir;
        const auto written = write_all(data_dir->path());
        ASSERT_TRUE(written) << written.error();
    }
    static void TearDownTestSuite() {
        delete data_dir;
        data_dir = nullptr;
    }

    std::filesystem::path path(const std::string& name) const { return dir.path() / name; }

    // zvk-game on the suite's data without packs (or with the profile of
    // that name in the data folder), then `words`, as a shell line that
    // ends in exec (see `program_line`).
    std::string game_line(const Words& words, const Env& env = {}, const std::string& profile = {}) const {
        std::string line = program_line(ZVK_GAME_PROGRAM, dir.path(), env) + " --data " +
                           shell_quoted(data_dir->path().string());
        line += profile.empty() ? " --no-packs" : " --profile " + shell_quoted((data_dir->path() / profile).string());
        for (const auto& w : words) line += " " + shell_quoted(w);
        return line;
    }
    // The words that start that line for a WatchedProgram, which reads its
    // standard error as it runs.
    Words watched(const Words& words, const Env& env = {}, const std::string& profile = {}) const {
        return watched_line(game_line(words, env, profile));
    }
    // The words that run a shell line of that kind.
    static Words watched_line(const std::string& line) { return {"sh", "-c", line}; }
    // What standard error is kept in, and standard output dropped, after a line.
    std::string keep_err() const { return " 2>" + shell_quoted(path("stderr.txt").string()) + " >/dev/null"; }

    // That line run in the foreground.
    Outcome run_game(const Words& words, const Env& env = {}, const std::string& profile = {}) const {
        return outcome(run_command("{ " + game_line(words, env, profile) + keep_err() + "; }"));
    }
    // What a finished run gave, standard error from its file.
    Outcome outcome(const CommandResult& result) const {
        return {WIFEXITED(result.status) ? WEXITSTATUS(result.status) : -1, text_of(path("stderr.txt"))};
    }

    // A picture a run wrote, as RGBA rows.
    static zvk_core::Result<zvk_assets::png::Rgba, std::string> read_png(const std::filesystem::path& file) {
        const auto bytes = zvk_core::read_file(file);
        if (!bytes) return tl::unexpected(file.string() + ": not readable");
        return zvk_assets::png::decode_rgba(
            *bytes, std::nullopt, [](std::uint32_t, std::uint32_t) -> std::optional<std::string> { return std::nullopt; });
    }

    static inline TempDir* data_dir = nullptr;
    TempDir dir;
};

}  // namespace zvk_testing::game_data
