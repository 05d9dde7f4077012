/*
 * Checks how a look is found, read and followed while its file changes. A name is turned into a
 * path through ZVK_LOOKS or the pack stack, load turns that path into settings, and a Watch polls
 * it for new modification times. The fixtures build packs in a temporary folder and catch messages
 * in a string stream, because what is logged, and when nothing is, is part of the behaviour under
 * test. The watch tests pass in their own clock and file times, so they never sleep.
 */
#include "zvk_game/stadium/looks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using zvk_game::looks::Clock;
using zvk_game::looks::Settings;
using zvk_game::looks::Watch;

// Two packs, top first; only the bottom one carries a look.
struct Packs {
    zvk_testing::TempDir dir;
    zvk_packs::Stack stack;
    zvk_testing::ScopedEnv env;
    std::ostringstream log;

    // The environment is cleared before a test asks for a path, since ZVK_LOOKS would otherwise
    // win over the packs built here. The order of the two names is the order of priority.
    Packs() {
        env.set("ZVK_LOOKS", std::nullopt);
        for (const char* name : {"top", "bottom"}) {
            zvk_packs::Pack pack;
            pack.dir = dir.path() / name;
            fs::create_directories(pack.dir);
            stack.packs.push_back(pack);
        }
        dir.write("bottom/looks/england.ron", "(exposure: 2.0)");
    }
};

// An existing look is found in whichever pack has it, and a name that no pack has gets a path in
// the top pack. The non-ASCII capital in "Ärena" stays as it is, while ENGLAND and England lead to
// the same file. With no environment and no packs there is no path.
TEST(Looks, PathLowersOnlyAsciiLettersAndAsksTheEnvironmentThenThePacks) {
    Packs packs;
    const fs::path bottom = packs.dir.path() / "bottom" / "looks";
    const fs::path top = packs.dir.path() / "top" / "looks";
    EXPECT_EQ(zvk_game::looks::path("England", packs.stack), bottom / "england.ron");
    EXPECT_EQ(zvk_game::looks::path("ENGLAND", packs.stack), bottom / "england.ron");
    // Where a new look belongs: the top pack.
    EXPECT_EQ(zvk_game::looks::path("Ärena", packs.stack), top / "Ärena.ron");
    EXPECT_EQ(zvk_game::looks::path("sum_fe", packs.stack), top / "sum_fe.ron");
    EXPECT_EQ(zvk_game::looks::path("england", zvk_packs::Stack{}), std::nullopt);

    // Once the variable is set, the packs are not consulted: the bottom pack's england.ron is
    // passed over, and an empty stack gives the same answer.
    packs.env.set("ZVK_LOOKS", (packs.dir.path() / "mine").string());
    EXPECT_EQ(zvk_game::looks::path("England", packs.stack), packs.dir.path() / "mine" / "england.ron");
    EXPECT_EQ(zvk_game::looks::path("England", zvk_packs::Stack{}), packs.dir.path() / "mine" / "england.ron");
    packs.env.set("ZVK_LOOKS", "");
    EXPECT_EQ(zvk_game::looks::path("England", packs.stack), fs::path("england.ron"));
}

TEST(Looks, ANameWithAFolderSeparatorHasNoLookFile) {
    Packs packs;
    // A look file named after ".." or a folder would lie outside the looks folder.
    packs.dir.write("bottom/x.ron", "(exposure: 3.0)");
    // Both ways of choosing the folder are tried, with the variable unset and set, because the
    // name must be refused before either is used.
    for (const std::optional<std::string>& looks : {std::optional<std::string>(), std::optional<std::string>("L")}) {
        packs.env.set("ZVK_LOOKS", looks);
        for (const char* name : {"../x", "a\\b", "/x", "looks/england"}) {
            EXPECT_EQ(zvk_game::looks::path(name, packs.stack), std::nullopt) << name;
            EXPECT_EQ(zvk_game::looks::path(name, zvk_packs::Stack{}), std::nullopt) << name;
        }
    }
    // From this folder "../x" would lead to the bottom/x.ron written above. Getting the defaults
    // and not exposure 3.0 shows that the file was not opened, and the refusal leaves no message.
    // The last check shows that a plain name still works from the same folder.
    packs.env.set("ZVK_LOOKS", (packs.dir.path() / "bottom" / "looks").string());
    EXPECT_EQ(zvk_game::looks::load("../x", packs.stack, packs.log), Settings{});
    EXPECT_EQ(packs.log.str(), "");
    EXPECT_EQ(zvk_game::looks::path("England", packs.stack), packs.dir.path() / "bottom" / "looks" / "england.ron");
}

TEST(Looks, LoadKeepsDefaultsForWhatTheFileLeavesOut) {
    Packs packs;
    Settings bright;
    bright.exposure = 2.0f;
    EXPECT_EQ(zvk_game::looks::load("England", packs.stack, packs.log), bright);
    // The name before the bracket is accepted, and an unknown field is skipped together with its
    // nested value, without a message. A look with fields this game does not know therefore still
    // loads the ones it does.
    packs.dir.write("bottom/looks/wales.ron", "Settings(fog_max: 0.5, no_such_field: [1, (2, \"x\")])");
    Settings foggy;
    foggy.fog_max = 0.5f;
    EXPECT_EQ(zvk_game::looks::load("wales", packs.stack, packs.log), foggy);
    EXPECT_EQ(packs.log.str(), "");

    // ZVK_LOOKS is the only place asked, even when a pack has the look.
    packs.env.set("ZVK_LOOKS", (packs.dir.path() / "mine").string());
    EXPECT_EQ(zvk_game::looks::load("England", packs.stack, packs.log), Settings{});
    EXPECT_EQ(packs.log.str(), "");
}

TEST(Looks, LoadGivesTheDefaultLookForFilesThatDoNotRead) {
    Packs packs;
    packs.env.set("ZVK_LOOKS", packs.dir.path().string());
    // A lone 0xe9 at the end is not valid UTF-8. The text before it is a complete look, so the
    // case shows that the file is refused as a whole and not read up to the bad byte.
    const std::vector<std::uint8_t> latin1 = {'(', 's', 'u', 'n', ':', ' ', '1', ')', 0xe9};
    packs.dir.write("latin.ron", latin1);
    // A folder with a look's name exists but cannot be read as text.
    fs::create_directory(packs.dir.path() / "folder.ron");
    // Unreadable: the default look without a word.
    for (const char* name : {"missing", "latin", "folder"}) {
        EXPECT_EQ(zvk_game::looks::load(name, packs.stack, packs.log), Settings{}) << name;
        EXPECT_EQ(packs.log.str(), "") << name;
    }
    // Each text is paired with the exact error expected. Where the second part is empty, the
    // parser's wording is left open and just the frame of the line is checked.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"(sun: \"bright\")", ""},
        {"(sun: 1.0", ""},
        {"(fog_colour: (1, NaN, 1))", "fog_colour: not a finite number"},
        {"(exposure: inf)", "exposure: not a finite number"},
        {"(sun: -inf)", "sun: not a finite number"},
    };
    for (const auto& [text, error] : bad) {
        const fs::path file = packs.dir.write("bad.ron", text);
        // The stream keeps what earlier cases logged, so it is emptied to leave this case's line
        // alone in it.
        packs.log.str("");
        EXPECT_EQ(zvk_game::looks::load("Bad", packs.stack, packs.log), Settings{}) << text;
        const std::string line = packs.log.str();
        EXPECT_EQ(line.rfind(file.string() + ": ", 0), 0u) << line;
        EXPECT_TRUE(line.ends_with("; the default look is drawn\n")) << line;
        if (!error.empty()) {
            EXPECT_EQ(line, file.string() + ": " + error + "; the default look is drawn\n");
        }
    }
}

// Adds one watched file and two times that the tests move by hand: the clock given to poll and the
// modification time given to the file. The initialiser of the path uses the folder of the base,
// which is built first.
struct Watched : Packs {
    fs::path file = dir.path() / "mine" / "arena.ron";
    Clock::time_point now = Clock::now();
    // Starting an hour back leaves room for the one-second steps to stay in the past during a
    // test.
    fs::file_time_type stamp = fs::file_time_type::clock::now() - std::chrono::hours(1);

    // Makes the folder but not the file, so a watch can be created before there is anything to
    // read.
    Watched() {
        env.set("ZVK_LOOKS", (dir.path() / "mine").string());
        fs::create_directories(file.parent_path());
    }
    // A new text with a modification time later than any before.
    void save(const std::string& text) {
        dir.write("mine/arena.ron", text);
        touch();
    }
    void touch() {
        // The time is set by hand because two quick writes could get the same time from the file
        // system, and the second change would then go unseen.
        stamp += std::chrono::seconds(1);
        fs::last_write_time(file, stamp);
    }
    // The steps add up: each poll moves the clock on from the last one, so the delays in a test
    // are gaps between polls.
    std::optional<Settings> poll(Watch& watch, std::chrono::milliseconds later) {
        now += later;
        return watch.poll(now, log);
    }
};

TEST(LooksWatch, ReportsAFileMadeAfterTheWatchAndEachNewModificationTime) {
    Watched w;
    // The watch is created while the file is missing. The steps of 600 ms exceed the half second
    // between checks, so each poll below does look at the file.
    Watch watch = Watch::create(zvk_game::looks::path("Arena", w.stack), w.now);
    EXPECT_EQ(w.poll(watch, std::chrono::milliseconds(600)), std::nullopt);
    w.save("(sun: 2.0)");
    Settings sunny;
    sunny.sun = 2.0f;
    EXPECT_EQ(w.poll(watch, std::chrono::milliseconds(600)), sunny);
    EXPECT_EQ(w.poll(watch, std::chrono::milliseconds(600)), std::nullopt);
    // A new time with the same text is read and reported again.
    w.touch();
    EXPECT_EQ(w.poll(watch, std::chrono::milliseconds(600)), sunny);
    EXPECT_EQ(w.log.str(), "");
}

TEST(LooksWatch, LooksAtTheFileAtMostEveryHalfSecond) {
    Watched w;
    w.save("(sun: 2.0)");
    Watch watch = Watch::create(zvk_game::looks::path("arena", w.stack), w.now);
    // Saved after the watch was created, so this is the change waiting to be reported. Nothing
    // comes at 499 ms, and 1 ms more completes the half second.
    w.save("(sun: 3.0)");
    EXPECT_EQ(w.poll(watch, std::chrono::milliseconds(499)), std::nullopt);
    ASSERT_TRUE(w.poll(watch, std::chrono::milliseconds(1)));
    w.save("(sun: 4.0)");
    // The last check was at 500 ms. This poll at 800 ms is too early, and the next one at 1000 ms
    // is due. Had the early poll counted as a check, the next would be due at 1300 ms and the
    // change would be missed here.
    EXPECT_EQ(w.poll(watch, std::chrono::milliseconds(300)), std::nullopt);
    // A poll inside the half second does not move the time of the last check.
    const auto later = w.poll(watch, std::chrono::milliseconds(200));
    ASSERT_TRUE(later);
    EXPECT_EQ(later->sun, 4.0f);
}

TEST(LooksWatch, ABadTextOrAVanishedFileIsToldOnceAndTheLookStays) {
    Watched w;
    w.save("(sun: 2.0)");
    Watch watch = Watch::create(zvk_game::looks::path("arena", w.stack), w.now);
    // The new time makes the watch read the file, and the text does not parse. The empty result
    // tells the caller to keep the look it has, while the log names the file.
    w.save("(sun: )");
    EXPECT_EQ(w.poll(watch, std::chrono::seconds(1)), std::nullopt);
    EXPECT_EQ(w.log.str().rfind(w.file.string() + ": ", 0), 0u) << w.log.str();
    w.log.str("");

    // The log was emptied first, so the one line counted below belongs to the disappearance. The
    // poll after that finds the file still missing and must say nothing more.
    fs::remove(w.file);
    EXPECT_EQ(w.poll(watch, std::chrono::seconds(1)), std::nullopt);
    const std::string told = w.log.str();
    EXPECT_EQ(told.rfind(w.file.string() + ": ", 0), 0u) << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1);
    w.log.str("");
    EXPECT_EQ(w.poll(watch, std::chrono::seconds(1)), std::nullopt);
    EXPECT_EQ(w.log.str(), "");

    // Neither the bad text nor the missing file ends the watch: a file that comes back with good
    // text is reported as usual.
    w.save("(sun: 5.0)");
    const auto back = w.poll(watch, std::chrono::seconds(1));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sun, 5.0f);
}

TEST(LooksWatch, NoPathNeverReports) {
    Watched w;
    w.env.set("ZVK_LOOKS", std::nullopt);
    // With no variable and no pack there is nothing to watch, and polling must still be allowed,
    // so a caller needs no special case.
    Watch watch = Watch::create(zvk_game::looks::path("arena", zvk_packs::Stack{}), w.now);
    EXPECT_EQ(watch.path, std::nullopt);
    EXPECT_EQ(w.poll(watch, std::chrono::seconds(1)), std::nullopt);
}

}  // namespace
