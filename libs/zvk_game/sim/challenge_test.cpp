/*
 * Tests the challenge tool at two levels. The first tests call its functions directly: switch
 * parsing, the match spec, scripted input, turn figures and picture rings, with Passing supplying
 * a started challenge. The ChallengeCommand tests run the real program in a shell with a bare
 * environment, split its standard error into lines and check them against patterns and exact tick
 * counts. Those tests share one temporary directory that holds the game data. Most expected
 * numbers follow from 24 ticks a second.
 */
#include "zvk_game/sim/challenge.hpp"

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/challenge_play.hpp"
#include "testing/game_data/game_data.hpp"
#include "testing/run_command.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/remaster.hpp"
#include "zvk_game/sim/challenge_picture.hpp"

namespace {

namespace sim = zvk_game::sim;
using ::testing::MatchesRegex;
using zvk_game::matchcam::Vec3;

TEST(ChallengeSwitches, TimesPassesSticksAndTraceRead) {
    // Seconds times 24, rounded down: 2.5 s gives 60 and 0.05 s gives 1.2, so 1. Zero, negative
    // and NaN fall back to 720 ticks (30 s), and a huge time stops at the largest 32-bit value
    // instead of overflowing.
    EXPECT_EQ(sim::challenge_ticks(2.5), 60u);
    EXPECT_EQ(sim::challenge_ticks(0.05), 1u);
    for (double none : {0.0, -3.0, std::nan("")}) EXPECT_EQ(sim::challenge_ticks(none), 720u) << none;
    EXPECT_EQ(sim::challenge_ticks(1e30), std::numeric_limits<std::uint32_t>::max());

    EXPECT_EQ(sim::pass_ticks("1,2.5"), (std::vector<std::uint32_t>{24, 60}));
    // Blanks around a number are ignored, and the unreadable x and the empty piece are dropped.
    // The time -2 is kept but raised to tick 0, and 1e20 is held at the 32-bit maximum.
    EXPECT_EQ(sim::pass_ticks(" 1 , x,, -2 ,1e20"), (std::vector<std::uint32_t>{24, 0, 4294967295u}));
    EXPECT_TRUE(sim::pass_ticks("").empty());

    // The x is dropped before the numbers are counted, which leaves the four that a window needs:
    // from, to, x and z.
    const auto stick = sim::stick_window(" 0, 1 ,x, 1,0");
    ASSERT_TRUE(stick);
    EXPECT_EQ(stick->from, 0);
    EXPECT_EQ(stick->to, 1);
    EXPECT_EQ(stick->x, 1);
    EXPECT_EQ(stick->z, 0);
    // An infinite end is allowed and keeps the stick held to the end of the run. The axes are
    // clamped to -1..1, so 5 becomes 1 and -1e300 becomes -1.
    const auto held = sim::stick_window("0,inf,5,-1e300");
    ASSERT_TRUE(held);
    EXPECT_EQ(held->x, 1);
    EXPECT_EQ(held->z, -1);
    // Three or five numbers give no window, nor does NaN or an infinite axis, although an infinite
    // end was accepted above.
    for (const char* off : {"0,1,1", "0,1,1,0,0", "0,1,nan,0", "0,1,1,inf", ""})
        EXPECT_FALSE(sim::stick_window(off)) << off;

    EXPECT_EQ(sim::trace_index("3"), 3u);
    EXPECT_EQ(sim::trace_index("+12"), 12u);
    // Only digits after at most one plus sign count as an index. Blanks, a minus, a decimal point
    // or a number too large to hold all give none, so no trace is chosen by accident.
    for (const char* none : {"", "+", "-1", " 3", "3 ", "x", "1.0", "++1", "99999999999999999999999"})
        EXPECT_FALSE(sim::trace_index(none)) << none;
}

TEST(ChallengeSpec, WordsAndHoops) {
    zvk_game::Args args;
    auto spec = sim::challenge_spec(args);
    EXPECT_EQ(spec.debug(),
              "MatchSpec { stadium: \"chal_01\", hoops: \"hoopchal\", teams: [\"Carrow\", \"Vask\"], skill: 1, "
              "music: \"chal\", sounds: None, desc: \"cpass\" }");
    // The first word picks the challenge and the next two name the teams; the stadium comes from
    // its own switch and replaces the default.
    args.words = {"cbnb", "A", "B"};
    args.stadium = "ground";
    spec = sim::challenge_spec(args);
    EXPECT_EQ(spec.hoops, "hooptarg");
    EXPECT_EQ(spec.stadium, "ground");
    EXPECT_EQ(spec.teams, (std::array<std::string, 2>{"A", "B"}));
    // The word is compared with its case, so the capital form gets the default hoop set rather
    // than hooptarg.
    args.words = {"CBNB"};
    EXPECT_EQ(sim::challenge_spec(args).hoops, "hoopchal");
}

// The passing challenge as the tool starts it: the ball held by team 0.
struct Passing {
    zvk_sim::world::Match match = zvk_testing::challenge_match(1, 1);
    zvk_sim::challenge::Challenge challenge{1};
    Passing() { challenge.start(match); }

    // Tells whether the stick is the flat unit vector from the holder to the green ring. With the
    // ring 3 away in x and 4 in z, the length is 5 and the stick must be (0.6, 0, 0.8). Height is
    // ignored. The holder is dereferenced unchecked, so a caller must first make sure that
    // somebody has the ball.
    bool stick_on_ring(const zvk_sim::human::Input& in) const {
        const auto& p = match.players[*match.holder].pos;
        const auto& ring = challenge.rings[challenge.green];
        const double dx = ring[0] - p[0], dz = ring[2] - p[2], l = std::sqrt(dx * dx + dz * dz);
        return std::abs(in.stick[0] - dx / l) < 1e-12 && in.stick[1] == 0 && std::abs(in.stick[2] - dz / l) < 1e-12;
    }
};

TEST(ChallengeScript, PassWindowsPressHoldAndAim) {
    Passing run;
    ASSERT_TRUE(run.match.holder);
    const std::vector<std::uint32_t> passes{24, 60};
    // Each set collects the tick numbers at which one thing was true, so a wrong start, end or gap
    // shows up in a single comparison below.
    std::set<std::uint32_t> pressed, held, aimed, windows;
    for (std::uint32_t i = 0; i < 100; ++i) {
        const sim::Scripted s = sim::scripted_input(run.match, run.challenge, passes, std::nullopt, i);
        if (s.input.action_pressed) pressed.insert(i);
        if (s.input.action_held) held.insert(i);
        if (run.stick_on_ring(s.input)) aimed.insert(i);
        if (s.pass) windows.insert(i);
        EXPECT_EQ(s.input.stick2, (zvk_sim::Vec3{})) << i;
        EXPECT_FALSE(s.input.shoot_pressed || s.input.shoot_held || s.input.boost_held || s.input.dodge_pressed) << i;
        // Outside a pass window, with no stick window given, the input must be exactly an idle
        // pad.
        if (!s.pass) {
            EXPECT_EQ(s.input, zvk_sim::human::Input{}) << i;
        }
    }
    // A window covers 12 ticks from its start, with the end left out: 24 to 35 and 60 to 71. The
    // button is pressed on the first tick only and held for the first four, while the aim lasts
    // for the whole window.
    std::set<std::uint32_t> window;
    for (std::uint32_t i = 24; i < 36; ++i) window.insert(i);
    for (std::uint32_t i = 60; i < 72; ++i) window.insert(i);
    EXPECT_EQ(pressed, (std::set<std::uint32_t>{24, 60}));
    EXPECT_EQ(held, (std::set<std::uint32_t>{24, 25, 26, 27, 60, 61, 62, 63}));
    EXPECT_EQ(aimed, window);
    EXPECT_EQ(windows, window);

    // Overlapping windows: the later pass decides from its own start on.
    const std::vector<std::uint32_t> close{30, 24};
    for (std::uint32_t i = 24; i < 42; ++i) {
        const sim::Scripted s = sim::scripted_input(run.match, run.challenge, close, std::nullopt, i);
        ASSERT_TRUE(s.pass) << i;
        EXPECT_EQ(*s.pass, i < 30 ? 24u : 30u) << i;
        EXPECT_EQ(s.input.action_pressed, i == 24 || i == 30) << i;
        EXPECT_EQ(s.input.action_held, i < 28 || (i >= 30 && i < 34)) << i;
    }
    EXPECT_FALSE(sim::scripted_input(run.match, run.challenge, close, std::nullopt, 42).pass);
    // A window at the top of the tick range does not wrap around.
    const std::vector<std::uint32_t> last{4294967290u};
    EXPECT_FALSE(sim::scripted_input(run.match, run.challenge, last, std::nullopt, 0).pass);
    EXPECT_TRUE(sim::scripted_input(run.match, run.challenge, last, std::nullopt, 4294967295u).pass);
}

TEST(ChallengeScript, StickWindowOutsidePasses) {
    Passing run;
    // The window is in seconds: 0.5 to 1 covers ticks 12 to 23, so ticks 11 and 24 check that the
    // end is left out and nothing starts early.
    const sim::StickWindow stick{0.5, 1, 0.25, -1};
    for (std::uint32_t i : {11u, 12u, 23u, 24u}) {
        const sim::Scripted s = sim::scripted_input(run.match, run.challenge, {}, stick, i);
        const bool on = i >= 12 && i < 24;
        EXPECT_EQ(s.stick_on, on) << i;
        const zvk_sim::Vec3 want = on ? zvk_sim::Vec3{0.25, 0, -1} : zvk_sim::Vec3{};
        EXPECT_EQ(s.input.stick, want) << i;
        EXPECT_FALSE(s.input.action_pressed || s.input.action_held) << i;
    }
    // A pass window takes the tick from the stick.
    const std::vector<std::uint32_t> passes{12};
    // Tick 12 lies in both windows; stick_on must then be false, so that a tick is never counted
    // for both.
    const sim::Scripted s = sim::scripted_input(run.match, run.challenge, passes, stick, 12);
    EXPECT_TRUE(s.pass);
    EXPECT_FALSE(s.stick_on);
}

TEST(ChallengeMeasures, TurnsAndTheirFigures) {
    EXPECT_EQ(sim::view_turn({0, 0, 1}, {0, 0, 1}), 0.0f);
    EXPECT_NEAR(sim::view_turn({0, 0, 1}, {1, 0, 0}), 90.0f, 1e-4);
    // The vectors need not have unit length: the first is 2 long and the turn is still 180
    // degrees.
    EXPECT_NEAR(sim::view_turn({0, 0, 2}, {0, 0, -1}), 180.0f, 1e-3);
    // A vector without a direction, or with NaN in it, counts as no turn, so it cannot spoil the
    // figures taken over a whole run.
    EXPECT_EQ(sim::view_turn({0, 0, 0}, {0, 0, 1}), 0.0f);
    EXPECT_EQ(sim::view_turn({NAN, 0, 0}, {0, 0, 1}), 0.0f);
    // A unit vector whose dot product with itself rounds above 1.
    const Vec3 d{0.57735026f, 0.57735026f, 0.57735026f};
    // The arc cosine of a value above 1 is NaN, so the cosine has to be limited before the angle
    // is taken.
    EXPECT_EQ(sim::view_turn(d, d), 0.0f);

    const auto none = sim::turn_figures({});
    EXPECT_EQ(none.median, 0.0f);
    EXPECT_EQ(none.p99, 0.0f);
    EXPECT_EQ(none.most, 0.0f);
    const auto one = sim::turn_figures({2.5f});
    EXPECT_EQ(one.median, 2.5f);
    EXPECT_EQ(one.most, 2.5f);
    std::vector<float> many;
    // The 101 turns go in from largest to smallest, so the figures come out right only if they are
    // sorted. The last index is k = 100, and the median, 99 % and largest values sit at 50, 99 and
    // 100.
    for (int i = 100; i >= 0; --i) many.push_back(static_cast<float>(i));
    const auto f = sim::turn_figures(many);
    EXPECT_EQ(f.median, 50.0f);
    EXPECT_EQ(f.p99, 99.0f);
    EXPECT_EQ(f.most, 100.0f);
    // Two turns: k = 1, so the median is the smaller and the 99 % one too.
    const auto two = sim::turn_figures({3.0f, 1.0f});
    EXPECT_EQ(two.median, 1.0f);
    EXPECT_EQ(two.p99, 1.0f);
    EXPECT_EQ(two.most, 3.0f);

    // 1.25 is exact in binary and the tie rounds to the even digit, giving 1.2. A small negative
    // number keeps its sign as -0.0, which is why the status pattern allows a minus before any
    // number.
    EXPECT_EQ(sim::position_text(zvk_sim::Vec3{1.25, -0.04, 97.5}), "(1.2, -0.0, 97.5)");
}

TEST(ChallengePicture, RingsOnlyInThePassingChallenge) {
    Passing run;
    // One hundred ticks go past the 72 of the countdown, so the rings have left their starting
    // place when they are compared.
    for (std::uint64_t t = 0; t < 100; ++t) zvk_testing::owner_tick(run.match, run.challenge, t);
    const auto rings = sim::picture_rings(run.match, run.challenge);
    ASSERT_EQ(rings.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        const auto& r = run.challenge.rings[k];
        const auto& c = run.challenge.colours[k];
        EXPECT_NE(r, (zvk_sim::Vec3{})) << "the rings have moved to the mates";
        EXPECT_EQ(rings[k].centre, (zvk_game::fx::Vec3{float(r[0]), float(r[1]), float(r[2])})) << k;
        EXPECT_EQ(rings[k].radius, float(run.challenge.sizes[k])) << k;
        EXPECT_EQ(rings[k].colour, (zvk_game::fx::Rgba{float(c[0]), float(c[1]), float(c[2]), float(c[3])})) << k;
    }

    // Any other kind shows none, whatever the challenge record holds: the
    // match's kind decides.
    zvk_sim::world::Match beaters = zvk_testing::challenge_match(4, 1);
    zvk_sim::challenge::Challenge targets{4};
    targets.start(beaters);
    for (std::uint64_t t = 0; t < 100; ++t) zvk_testing::owner_tick(beaters, targets, t);
    EXPECT_TRUE(sim::picture_rings(beaters, targets).empty());
    // Here the record is the passing challenge's, with two real rings, but the match is of kind 4,
    // so the list must still be empty.
    EXPECT_TRUE(sim::picture_rings(beaters, run.challenge).empty());
    // A match with no challenge at all is the last case: the empty optional must be tested before
    // its value is read.
    run.match.challenge.reset();
    EXPECT_TRUE(sim::picture_rings(run.match, run.challenge).empty());
}

// ---- The command as a player runs it, with no GPU to be had ----

bool matches(const std::string& line, const char* pattern) {
    return ::testing::Value(line, MatchesRegex(pattern));
}

// Single quotes stop the shell from reading blanks, brackets and dollar signs in the text. The
// text itself must not hold a single quote, as that would end the quoting.
std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Splits at line feeds without adding an empty line for the last one: "a\n\nb\n" gives a, an empty
// line and b. When no line feed is left, the length passed to substr is huge and substr cuts it at
// the end of the text.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        out.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

std::vector<std::string> starting(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& line : lines)
        if (line.starts_with(prefix)) out.push_back(line);
    return out;
}

// A whole status line: the seconds right-aligned in five places, every
// position with one decimal, and fourteen blanks before "looking".
const std::string& status_pattern() {
    static const std::string pattern = [] {
        const std::string pos = R"(\(-?[0-9]+\.[0-9], -?[0-9]+\.[0-9], -?[0-9]+\.[0-9]\))";
        const std::string role = "(Keeper|Chaser|Beater|Seeker) ";
        const std::string mate = role + pos + R"( at [0-9]+\.[0-9])";
        const std::string opponent = role + pos;
        return R"(^(  [0-9]| [0-9]{2}|[0-9]{3,})\.[0-9] s (Countdown|Running|Done|TimedOut): holder (none|)" + pos +
               R"() \(team (-|0|1)\) lobbet )" + pos + "; mates (" + mate + "(, " + mate + ")*)?; opponents (" +
               opponent + "(, " + opponent + ")*)?; rings " + pos + " " + pos + " green [01]; camera eye " + pos +
               " {14}looking " + pos + "$";
    }();
    return pattern;
}

// Deliberately looser than status_pattern: a status line with a broken tail is still picked out
// here, so the strict check that follows can fail on it instead of missing it.
bool is_status(const std::string& line) { return matches(line, R"(^ *[0-9]+\.[0-9] s .*)"); }

std::vector<std::string> statuses_of(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines)
        if (is_status(line)) out.push_back(line);
    return out;
}

// The lines of the challenge's events: a capital after the tick's time.
std::vector<std::string> events_of(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines)
        if (matches(line, R"(^  \[[0-9]+\.[0-9][0-9]\] [A-Z].*)")) out.push_back(line);
    return out;
}

// Every event but the countdown, in its text form.
constexpr const char* kEventPattern =
    R"(^  \[[0-9]+\.[0-9][0-9]\] (Warning|RingGreen\([01]\)|RingFail\([01]\)|RingsBorn|TargetHit\([0-9]+\)|)"
    R"(Pass \{ count: [0-9]+, outcome: [123] \}|Done|TimedOut)$)";

class ChallengeCommand : public ::testing::Test {
protected:
    // googletest makes a new fixture object for each test, so the directory is kept in a static
    // pointer. It is made and filled once before the first test and deleted after the last.
    static inline zvk_testing::TempDir* dir = nullptr;

    static void SetUpTestSuite() {
        dir = new zvk_testing::TempDir();
        ASSERT_TRUE(zvk_testing::game_data::write_all(dir->path() / "gd"));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }

    struct Outcome {
        // Stays -1 when the program did not exit by itself, for example when a signal ended it, so
        // a crash cannot pass for an exit code.
        int status = -1;
        std::vector<std::string> lines;  // standard error; standard output must stay empty
    };

    // Without a GPU unless `gpu`.
    static Outcome run(const std::vector<std::string>& words, const std::map<std::string, std::string>& extra = {},
                       bool gpu = false) {
        // The program sees only the variables listed here, which keeps the caller's own settings
        // and switches out of the result. The driver path names a file that is not there, so the
        // Vulkan loader finds no driver.
        std::map<std::string, std::string> env = {
            {"HOME", (dir->path() / "home").string()},
            {"ZVK_LIBRARY", (dir->path() / "library").string()},
            {"ZVK_SETTINGS", (dir->path() / "settings.ron").string()},
            {"VK_ICD_FILENAMES", (dir->path() / "no-such-driver.json").string()},
        };
        // The sanitizer options and PATH are passed through when set, because env -i clears
        // everything else.
        for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "PATH"})
            if (const char* value = std::getenv(keep)) env[keep] = value;
        if (gpu) {
            env.erase("VK_ICD_FILENAMES");
            // The false driver path is removed first; the caller's own driver settings are then
            // copied if there are any, and otherwise the loader searches as usual.
            for (const char* keep : {"VK_ICD_FILENAMES", "VK_DRIVER_FILES", "VK_LAYER_PATH"})
                if (const char* value = std::getenv(keep)) env[keep] = value;
            // The software driver's own allocations outlive its unloading,
            // where no suppression can name them.
            env["LSAN_OPTIONS"] = "detect_leaks=0";
            env["ASAN_OPTIONS"] = "detect_leaks=0";
        }
        // Applied last, so a test's own value replaces any set above.
        for (const auto& [name, value] : extra) env[name] = value;
        std::string command = "env -i";
        for (const auto& [name, value] : env) command += " " + quoted(name + "=" + value);
        command += " " + quoted(ZVK_GAME_PROGRAM) + " --data " + quoted((dir->path() / "gd").string()) +
                   " --no-packs challenge";
        for (const auto& word : words) command += " " + quoted(word);
        const std::string err = (dir->path() / "stderr.txt").string();
        // Standard error goes to a file and is printed once the program has ended. The exit code
        // is saved in s first, since cat would replace it. Anything the program writes to standard
        // output comes before those lines and so shifts the first line that the tests read.
        const auto r = zvk_testing::run_command(command + " 2>" + quoted(err) + "; s=$?; cat " + quoted(err) + "; exit $s");
        Outcome o;
        o.status = WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1;
        o.lines = lines_of(r.output);
        return o;
    }
};

TEST_F(ChallengeCommand, BareWordPlaysThePassingChallengeWithoutAGpu) {
    const Outcome o = run({});
    ASSERT_EQ(o.status, 0);
    ASSERT_GE(o.lines.size(), 5u);
    std::string hoops = "hoops:";
    for (int k = 0; k < 6; ++k) hoops += " (0.0, -50.0, 0.0)";
    EXPECT_EQ(o.lines[0], hoops);

    std::vector<std::string> statuses;
    // Written with the fourteen blanks spelled out, as a second way to find the status lines; the
    // list must equal the one from statuses_of.
    for (const auto& line : o.lines)
        if (matches(line, R"(^ *[0-9]+\.[0-9] s (Countdown|Running|Done|TimedOut): holder .*              looking \(.*\)$)"))
            statuses.push_back(line);
    ASSERT_FALSE(statuses.empty());
    EXPECT_TRUE(statuses[0].starts_with("  0.0 s Countdown: holder ")) << statuses[0];
    for (const auto& line : statuses) EXPECT_EQ(line.find("looking"), line.find("              looking") + 14) << line;
    EXPECT_EQ(statuses_of(o.lines), statuses);
    for (const auto& line : statuses) EXPECT_THAT(line, MatchesRegex(status_pattern()));

    const std::size_t n = o.lines.size();
    EXPECT_THAT(o.lines[n - 3], MatchesRegex(R"(^[A-Za-z0-9_]+: [0-9]+ passes, [0-9]+\.[0-9] s$)"));
    EXPECT_THAT(o.lines[n - 2],
                MatchesRegex(R"(^mates out of the picture [0-9]+ of [0-9]+ ticks \(worst [0-9]+\.[0-9][0-9] of the half frame\)$)"));
    EXPECT_THAT(o.lines[n - 1], MatchesRegex(R"(^the view turned [0-9]+\.[0-9][0-9] degrees a tick at the median, )"
                                             R"([0-9]+\.[0-9][0-9] at 99%, [0-9]+\.[0-9][0-9] at most$)"));
    // The synthetic team never passes on its own: the challenge runs the
    // whole 720 ticks, a status line every 24.
    EXPECT_TRUE(o.lines[n - 3].starts_with("Running: 0 passes")) << o.lines[n - 3];
    // Status lines fall on ticks 0, 24 and so on up to 696, which makes 720 / 24 = 30.
    EXPECT_EQ(statuses.size(), 30u);
    EXPECT_NE(o.lines[n - 2].find(" of 720 ticks "), std::string::npos) << o.lines[n - 2];
}

TEST_F(ChallengeCommand, NotAChallengeAndTheRunLength) {
    const Outcome skyhp = run({"skyhp"});
    EXPECT_EQ(skyhp.status, 1);
    EXPECT_EQ(skyhp.lines.back(), "zvk-game: match/skyhp is not a challenge");

    const Outcome short_run = run({"--time", "2.5"});
    EXPECT_EQ(short_run.status, 0);
    EXPECT_NE(short_run.lines[short_run.lines.size() - 2].find(" of 60 ticks "), std::string::npos);
    // Status lines under ten seconds start with two blanks, and so do the bracketed lines, which
    // are taken off again. For 60 ticks this leaves those at 0, 24 and 48.
    EXPECT_EQ(starting(short_run.lines, "  ").size() - starting(short_run.lines, "  [").size(), 3u);
    for (const char* none : {"0", "-4"}) {
        const Outcome o = run({"--time", none});
        EXPECT_NE(o.lines[o.lines.size() - 2].find(" of 720 ticks "), std::string::npos) << none;
    }
    // A run of one tick has no turn between two ticks, so every figure must read 0.00.
    const Outcome one = run({"--time", "0.05"});
    EXPECT_EQ(one.lines.back(), "the view turned 0.00 degrees a tick at the median, 0.00 at 99%, 0.00 at most");

    // The beaters' challenge plays on its own hoop set.
    const Outcome cbnb = run({"cbnb", "--time", "1"});
    EXPECT_EQ(cbnb.status, 0);
    EXPECT_TRUE(cbnb.lines[0].starts_with("hoops: (97.5, ")) << cbnb.lines[0];
}

TEST_F(ChallengeCommand, TheRunEndsWithTheChallenge) {
    // Nobody passes, so the clock of 2,880 running ticks after the 72 of
    // the countdown times out on tick 2951; the run stops at the next whole
    // second (tick 2952) after its status line, well before the 3,120
    // ticks asked for.
    const Outcome o = run({"--time", "130"});
    ASSERT_EQ(o.status, 0);
    const std::size_t n = o.lines.size();
    ASSERT_GE(n, 4u);
    EXPECT_TRUE(o.lines[n - 4].starts_with("123.0 s TimedOut: holder ")) << o.lines[n - 4];
    EXPECT_THAT(o.lines[n - 4], MatchesRegex(status_pattern()));
    EXPECT_EQ(o.lines[n - 3], "TimedOut: 0 passes, 120.0 s");
    // Ticks 0 to 2952 are 2953 in all, because the tick that prints the last status line is
    // counted too.
    EXPECT_NE(o.lines[n - 2].find(" of 2953 ticks "), std::string::npos) << o.lines[n - 2];
    const auto statuses = statuses_of(o.lines);
    // One status line for each whole second from 0 to 123, so index 122 is the last one before the
    // time-out.
    ASSERT_EQ(statuses.size(), 124u);
    EXPECT_TRUE(statuses[122].starts_with("122.0 s Running: ")) << statuses[122];

    // The challenge's events print in their text form at their tick, the
    // run ending on the last twenty seconds' warnings and the time-out;
    // the countdown's events do not print.
    const auto events = events_of(o.lines);
    for (const auto& line : events) EXPECT_THAT(line, MatchesRegex(kEventPattern));
    std::vector<std::string> want;
    // The warnings come every 24 ticks from 2471 to 2951, 21 in all. The last shares its tick with
    // the time-out and must come before it; 2951 / 24 is 122.958, printed as 122.96.
    for (std::uint32_t i = 2471; i <= 2951; i += 24) want.push_back(fmt::format("  [{:.2f}] Warning", i / 24.0));
    want.push_back("  [122.96] TimedOut");
    ASSERT_GE(events.size(), want.size());
    // Only the tail is compared, since the ring events before it depend on how play went.
    EXPECT_EQ(std::vector<std::string>(events.end() - static_cast<std::ptrdiff_t>(want.size()), events.end()), want);
}

TEST_F(ChallengeCommand, WatchLeavesTeamZeroToTheComputer) {
    // A stick held to +x from the start of play: it moves team 0 only
    // while team 0 is the scripted human's.
    const std::map<std::string, std::string> stick{{"ZVK_CHAL_STICK", "3,6,1,0"}};
    const auto statuses = [&](const std::vector<std::string>& words, const std::map<std::string, std::string>& env) {
        const Outcome o = run(words, env);
        EXPECT_EQ(o.status, 0);
        return statuses_of(o.lines);
    };
    const auto idle = statuses({"--time", "6"}, {});
    // Shows first that the stick does change a run. Without this, the equal runs under --watch
    // below would prove nothing.
    EXPECT_NE(statuses({"--time", "6"}, stick), idle);
    const auto watched = statuses({"--time", "6", "--watch"}, {});
    EXPECT_EQ(statuses({"--time", "6", "--watch"}, stick), watched);
    EXPECT_NE(watched, idle) << "the computer plays team 0 otherwise than an idle pad";
}

TEST_F(ChallengeCommand, ScriptedPassesPrintTheirLinesAndHolderLines) {
    const Outcome o = run({"--time", "6"}, {{"ZVK_CHAL_PASS", "1,2.5"}});
    ASSERT_EQ(o.status, 0);
    const auto passes = starting(o.lines, "  [1.00] pass towards the green ring at (");
    // The pass line must print once for a pass, not on each of the 12 ticks of its window.
    EXPECT_EQ(passes.size(), 1u);
    EXPECT_EQ(starting(o.lines, "  [2.50] pass towards the green ring at (").size(), 1u);

    std::vector<std::uint32_t> ticks;
    for (const auto& line : o.lines) {
        if (!matches(line, R"(^  \[[0-9]+\.[0-9][0-9]\] holder (Some\([0-9]+\)|None) lobbet \(.*\) camera eye \(.*\) looking \(.*\)$)"))
            continue;
        // The text after the opening bracket is read as seconds, and stod stops at the closing
        // one. Two decimals are off by at most 0.005 s, or 0.12 of a tick, so rounding restores
        // the tick: 1.12 x 24 = 26.88 gives 27.
        ticks.push_back(static_cast<std::uint32_t>(std::lround(std::stod(line.substr(3)) * 24)));
    }
    std::vector<std::uint32_t> want;
    // A holder line comes every third tick from the first pass at 24 to tick 105, which is 45
    // ticks after the second pass at 60, with no gap between the two.
    for (std::uint32_t i = 24; i <= 105; i += 3) want.push_back(i);
    EXPECT_EQ(ticks, want);

    // The run's challenge events print in their text form; the countdown's,
    // pushed on each of its 72 ticks, do not.
    const auto events = events_of(o.lines);
    EXPECT_FALSE(events.empty());
    for (const auto& line : events) EXPECT_THAT(line, MatchesRegex(kEventPattern));
}

TEST_F(ChallengeCommand, StickSlotsAndTraceLines) {
    const Outcome stick = run({"--time", "3"}, {{"ZVK_CHAL_STICK", "0,1,1,0"}});
    const auto sticks = starting(stick.lines, "  [");
    std::vector<std::string> seen;
    for (const auto& line : sticks)
        if (line.find("] stick: holder ") != std::string::npos) seen.push_back(line.substr(0, 9));
    // The window covers ticks 0 to 23 and a line prints every sixth tick, at 0, 6, 12 and 18.
    // There is none at 1.00, as the end is left out.
    EXPECT_EQ(seen, (std::vector<std::string>{"  [0.00] ", "  [0.25] ", "  [0.50] ", "  [0.75] "}));
    for (const auto& line : stick.lines)
        if (line.find("] stick: holder ") != std::string::npos) {
            // The raw string needs its own delimiter because the pattern holds a bracket followed
            // by a quote, which would end a plain one.
            EXPECT_THAT(line, MatchesRegex(R"re(^  \[[0-9]\.[0-9][0-9]\] stick: holder (None|Some\("\(.*\)"\)) camera eye \(.*\) looking \(.*\)$)re"));
        }

    const Outcome slots = run({"--time", "3"}, {{"ZVK_CHAL_SLOTS", ""}});
    const auto slot_lines = starting(slots.lines, "  slots ");
    ASSERT_FALSE(slot_lines.empty());
    EXPECT_THAT(slot_lines[0], MatchesRegex(R"(^  slots +[0-9]+ state [0-9]+ leader (None|Some\([0-9]+\))( [0-9]+:[^ ]+){3}$)"));
    // The first 12 characters hold the label and the tick. The rest must differ from the line
    // before, so a line is expected only when the slots have changed.
    for (std::size_t k = 1; k < slot_lines.size(); ++k)
        EXPECT_NE(slot_lines[k].substr(12), slot_lines[k - 1].substr(12)) << slot_lines[k];

    const Outcome trace = run({"--time", "2"}, {{"ZVK_CHAL_TRACE", "+3"}});
    const auto traces = starting(trace.lines, "  trace ");
    // One line for each tick of the 2 s run, 2 x 24 = 48, the first numbered 0.
    ASSERT_EQ(traces.size(), 48u);
    EXPECT_TRUE(traces[0].starts_with("  trace    0 pos (")) << traces[0];
    for (const auto& line : traces)
        EXPECT_TRUE(line.ends_with(" cmd true") || line.ends_with(" cmd false")) << line;
    // An index beyond the players and a word that is no number both leave the trace out, and the
    // run still ends normally.
    for (const char* none : {"99", "x"}) {
        const Outcome o = run({"--time", "1"}, {{"ZVK_CHAL_TRACE", none}});
        EXPECT_EQ(o.status, 0);
        EXPECT_TRUE(starting(o.lines, "  trace").empty()) << none;
    }
}

TEST_F(ChallengeCommand, PictureOfTheLastMoment) {
    const std::string png = (dir->path() / "c.png").string();
    const std::map<std::string, std::string> env{{"ZVK_CAM_NOKEEP", "1"}, {"ZVK_CAM_FRAME_LOG", "1"}};
    const Outcome o = run({"--out", png, "--size", "320x240", "--time", "4"}, env, true);
    ASSERT_EQ(o.status, 0) << (o.lines.empty() ? "" : o.lines.back());
    EXPECT_EQ(o.lines.back(), "wrote " + png);
    // The camera keeps nobody, yet the measure still reads both chasers.
    const auto mates = starting(o.lines, "  [0.04] mates at ");
    ASSERT_EQ(mates.size(), 1u);
    EXPECT_THAT(mates[0], MatchesRegex(R"(^  \[0\.04\] mates at [0-9]+\.[0-9][0-9] [0-9]+\.[0-9][0-9] of the half frame; holder .*$)"));

    const auto four = zvk_assets::remaster::load_png(png);
    ASSERT_TRUE(four) << four.error().text();
    EXPECT_EQ(four->width, 320u);
    EXPECT_EQ(four->height, 240u);
    const std::vector<std::uint8_t>& pixels = four->levels.at(0);
    std::set<std::array<std::uint8_t, 3>> colours;
    // The pixels are four bytes each and alpha is skipped. More than one colour shows that
    // something was drawn over the clear colour.
    for (std::size_t k = 0; k + 3 < pixels.size(); k += 4) colours.insert({pixels[k], pixels[k + 1], pixels[k + 2]});
    EXPECT_GT(colours.size(), 1u);
    // pngcheck is a second opinion on the file and is used only where it is installed, so the test
    // does not depend on it.
    if (zvk_testing::run_command("command -v pngcheck >/dev/null").status == 0) {
        EXPECT_EQ(zvk_testing::run_command("pngcheck -q " + quoted(png)).status, 0);
    }

    // The camera that keeps the mates follows play: under the same (default)
    // switches the pictures after 4 and 8 seconds differ.
    const std::string sooner = (dir->path() / "c4.png").string();
    const std::string later = (dir->path() / "c8.png").string();
    ASSERT_EQ(run({"--out", sooner, "--size", "320x240", "--time", "4"}, {}, true).status, 0);
    ASSERT_EQ(run({"--out", later, "--size", "320x240", "--time", "8"}, {}, true).status, 0);
    const auto at_four = zvk_assets::remaster::load_png(sooner);
    const auto at_eight = zvk_assets::remaster::load_png(later);
    ASSERT_TRUE(at_four && at_eight);
    EXPECT_NE(at_eight->levels.at(0), at_four->levels.at(0));

    // No target has a side of 0: the usage exit.
    const Outcome none = run({"--out", png, "--size", "0x10"}, {}, true);
    // Exit code 2 marks wrong usage, unlike the 1 given for a word that is not a challenge.
    EXPECT_EQ(none.status, 2);
}

}  // namespace
