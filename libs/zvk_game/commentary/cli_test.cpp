/*
 * Checks the commentary command from outside, by running the program and matching its output, and
 * from inside, by driving the run loop with a scripted match. The command tests send standard
 * output and standard error to separate files, because the script goes to the first and the
 * loading notes and errors to the second. One further test plays a windowed match and looks for
 * spoken lines in its log.
 */
#include "zvk_game/commentary/cli.hpp"

#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "testing/game_data/suite.hpp"
#include "testing/scripted_match.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_game/program/usage.hpp"

namespace {

namespace zc = zvk_game::commentary;
using zvk_testing::shell_quoted;

// The newline that ends the text adds no empty last entry, so the size is the number of printed
// lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class CommentaryCommand : public zvk_testing::game_data::Suite {
protected:
    // Standard output as well as the outcome.
    std::pair<zvk_testing::game_data::Outcome, std::string> script(const Words& words,
                                                                   const std::string& data = "") const {
        // With a data folder given, the usual command line is replaced by one that names this
        // folder and adds --no-packs; each word is quoted by itself for the shell.
        std::string line = game_line(words);
        if (!data.empty())
            line = zvk_testing::program_line(ZVK_GAME_PROGRAM, dir.path(), {}) + " --data " + shell_quoted(data) + " --no-packs " +
                   [&] {
                       std::string w;
                       for (const auto& word : words) w += " " + shell_quoted(word);
                       return w;
                   }();
        const auto r = zvk_testing::run_command("{ " + line + " 2>" + shell_quoted(path("stderr.txt").string()) +
                                                " >" + shell_quoted(path("stdout.txt").string()) + "; }");
        return {outcome(r), zvk_testing::text_of(path("stdout.txt"))};
    }

    // A copy of the game data without one file.
    std::string data_without(const std::string& file) const {
        // The copy has a fixed name, so call this once per test: copying again onto existing files
        // throws.
        const auto copy = path("data");
        std::filesystem::copy(data_dir->path(), copy, std::filesystem::copy_options::recursive);
        std::filesystem::remove(copy / file);
        return copy.string();
    }
};

TEST_F(CommentaryCommand, HomeGroundMatchPrintsItsTimedScript) {
    const auto [o, out] = script({"commentary", "carrow", "vask", "--stadium", "brk_sum", "--time", "10"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("commentary: QZ and XJ, "), std::string::npos) << o.err;
    const auto lines = lines_of(out);
    ASSERT_GE(lines.size(), 2u) << out;
    EXPECT_TRUE(lines[0].starts_with("   0.00  INTRO_WELCOME: QZ")) << lines[0];
    // Time, event name, any number of clips as bank and number, then the length in seconds. The
    // score line has no event name and cannot match.
    const std::regex said(R"( *\d+\.\d\d  [A-Z_?]+: ([A-Za-z]+\.hdr \d+(, )?)* \(\d+\.\d s\))");
    // The match starts at 60.04 after the minute of lead-in, and 240 ticks of 1/24 s bring the
    // limit of 10 s: 70.04.
    const std::regex score(R"(  70\.04  \(carrow \d+ - \d+ vask\))");
    std::size_t scores = 0;
    for (const auto& l : lines) {
        if (std::regex_match(l, score)) ++scores;
        else EXPECT_TRUE(std::regex_match(l, said)) << l;
    }
    EXPECT_EQ(scores, 1u) << out;
}

TEST_F(CommentaryCommand, WrongWordsAndMissingDataEndTheCommand) {
    // One team is missing, so the command stops at its word count, before it loads anything.
    const auto [usage, none] = script({"commentary", "carrow"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.err, std::string(zvk_game::usage_text) + "\n");
    EXPECT_EQ(none, "");

    // Without the match events file the commentary cannot load, and the command fails before the
    // first script line is flushed.
    const auto [missing, out] = script({"commentary", "carrow", "vask", "--time", "1"},
                                       data_without("Audio/SpchCmn/Game/Events.evt"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.ends_with("zvk-game: no commentary\n")) << missing.err;
    EXPECT_EQ(out, "");
}

TEST_F(CommentaryCommand, WithoutBanksNothingIsSaid) {
    // Neither file set is needed to start: missing banks are just counted as 0, and the match
    // still runs to its score line.
    const std::string data = data_without("Audio/SpchCmn/FE/Events.evt");
    std::filesystem::remove_all(std::filesystem::path(data) / "Audio/English/hdr");
    const auto [o, out] = script({"commentary", "england", "france", "--time", "1"}, data);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("commentary: ZQ and XQ, 0 banks\n"), std::string::npos) << o.err;
    const auto lines = lines_of(out);
    ASSERT_EQ(lines.size(), 1u) << out;
    // 24 additions of 1/24 fall just short of the second: one tick more.
    EXPECT_TRUE(lines[0].starts_with("  61.08  (england ")) << lines[0];
}

// The match window speaks the commentary on a null sound device.
TEST_F(CommentaryCommand, PlayedMatchSpeaksItsLines) {
    if (!zvk_testing::have_program("xvfb-run")) GTEST_SKIP() << "no xvfb-run";
    const auto alsa = path("alsa.conf");
    {
        std::ofstream(alsa) << "pcm.!default { type null }\nctl.!default { type hw card 0 }\n";
    }
    // The log variable makes the commentary write each spoken line to standard error, which the
    // second pattern below relies on.
    const std::string line = game_line({"play", "England", "France", "--time", "15", "--look", "original"},
                                       {{"ALSA_CONFIG_PATH", alsa.string()}, {"ZVK_AUDIO_LOG", "1"}});
    zvk_testing::run_command("timeout 180 xvfb-run -a sh -c " + shell_quoted(line + keep_err()));
    const std::string err = zvk_testing::text_of(path("stderr.txt"));
    // The count must start with 1 to 9, so a run that loaded no banks fails here.
    const std::regex loaded(R"(commentary: ZQ and XQ, ([1-9]\d*) banks\n)");
    EXPECT_TRUE(std::regex_search(err, loaded)) << err;
    const std::regex spoken(R"(\ncommentary: [A-Z_]+: [A-Za-z]+\.hdr \d+)");
    EXPECT_TRUE(std::regex_search(err, spoken)) << err;
}

// A match that ends a second into play: the score, the ending's lines and
// at most half a minute more.
TEST_F(CommentaryCommand, AMatchThatEndsEarlyIsFollowedByItsEnding) {
    auto vfs = zvk_assets::vfs::Vfs::open(data_dir->path());
    ASSERT_TRUE(vfs);
    auto library = zvk_audio::library::Library::open(*vfs);
    ASSERT_TRUE(library);
    zc::Setup setup = zc::match_setup(*vfs, "carrow", "vask", "england", 0);
    setup.match_number = 1;
    auto commentary = zc::Commentary::load(*vfs, *library, setup);
    ASSERT_TRUE(commentary);
    zvk_testing::ScriptedMatch sm;
    zc::Script printed(*commentary, *library, *vfs);
    std::string out;
    zc::run({"INTINTV1", {"carrow", "vask"}, 120.0}, *commentary, printed, sm.match(),
            [&](zvk_sim::world::Match& m) {
                // The first 23 calls just count. The 24th scores for team 0, reports that team as
                // catcher through event 20 with sub-code 2, and finishes, so the run leaves its
                // loop at 60.04 + 1.00 = 61.04.
                if (++m.tick < 24) return;
                sm.goal(0);
                sm.event(static_cast<zvk_sim::world::EventKind>(20), 2, 0);
                sm.finish();
            },
            [&](const std::string& text) { out += text; });
    const auto lines = lines_of(out);
    const auto at = std::find(lines.begin(), lines.end(), "  61.04  (carrow 10 - 0 vask)");
    ASSERT_NE(at, lines.end()) << out;
    // The leading side's seeker caught the Whisket: the catch cue speaks
    // once the goal's line is over, then the ending's result.
    ASSERT_NE(at + 1, lines.end()) << out;
    EXPECT_NE(at[1].find("  WHISKET_CAUGHT: "), std::string::npos) << out;
    bool result = false;
    for (auto l = at + 1; l != lines.end(); ++l) {
        result = result || l->find("MATCH_RESULT: ") != std::string::npos;
        // The tail lasts 30 s from 61.04, so its last tick is at 91.04; stod reads the leading
        // time and ignores the rest of the line.
        EXPECT_LE(std::stod(*l), 91.05) << *l;
    }
    EXPECT_TRUE(result) << out;
}

}  // namespace
