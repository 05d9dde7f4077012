// The cutscene command run as a player runs it, on the synthetic game data
// with a few small cutscenes of the test's own: its picture, its report,
// its placement from the environment and its sound file.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/cutscene_writer.hpp"
#include "testing/game_data/suite.hpp"
#include "testing/run_command.hpp"
#include "zvk_formats/skl.hpp"
#include "zvk_game/cutscene/placement.hpp"
#include "zvk_game/program/usage.hpp"

namespace {

namespace fs = std::filesystem;
namespace writer = zvk_testing::cutscene;
using zvk_testing::text_of;
using zvk_testing::game_data::Outcome;
using Words = std::vector<std::string>;
using Env = std::vector<std::pair<std::string, std::string>>;

// A cutscene of one camera standing still at (0, 1, -5) for `frames` at
// `fps`, looking along +z, with a cue at 0.5 s; or, without a camera, one
// crate doing the same.
writer::Folder still(const std::string& name, std::uint32_t frames, float fps, bool camera) {
    writer::Folder f;
    f.name = name;
    auto clip = writer::moving(name + "_clip", frames, {0, 0, -5}, {0, 0, -5}, 0, 2);
    clip.fps = fps;
    zvk_testing::fas::Set set;
    set.anims.push_back(clip);
    f.sets = {{name + "_still.fas", set, writer::chain_skeleton({"root", "eye"})}};
    // The clip's name ties the parts together: the ROLE block gives the clip to the one character,
    // and the trigger list below carries the same name, so the cue belongs to that actor.
    f.script = {{"CUTSCENE", name, {}},
                camera ? writer::character("Cam", {{"CHARACTER_TYPE", "eCAMERA"}})
                       : writer::character("Crate", {{"MODEL_NAME", "crate"}}),
                writer::role(camera ? "Cam" : "Crate", name + "_clip")};
    zvk_testing::btf::Btf list;
    list.lists = {writer::triggers(name + "_clip", {{"ON_AUDIO_UENG_CHEER", {0.5f}}})};
    f.triggers = {{name + ".btf", list}};
    return f;
}

// Runs the command against one data directory shared by the suite's tests. The small cutscenes are
// written into it once, before the first test, so a test must leave them as they are and put its
// own output under other names.
class CutsceneCommand : public zvk_testing::game_data::Suite {
protected:
    static void SetUpTestSuite() {
        Suite::SetUpTestSuite();
        // A fatal failure in the base set-up returns only from that function, so it has to be
        // asked for here before `data_dir` is used.
        if (HasFatalFailure()) return;
        writer::Files files = writer::csmodel("crate");
        for (const auto& folder : {still("twosec", 48, 24, true), still("longcs", 65535, 0.01f, true),
                                   still("noshots", 48, 24, false), still("shvol", 48, 24, true)})
            for (auto& file : writer::write(folder)) files.push_back(std::move(file));
        for (const auto& [name, bytes] : files) data_dir->write(name, bytes);
    }

    Outcome cutscene(const Words& words, const Env& env = {}) const {
        Words all{"cutscene"};
        all.insert(all.end(), words.begin(), words.end());
        return run_game(all, env);
    }
    std::string png(const std::string& name) const { return path(name).string(); }
};

// The six numbers of the last line's "camera at [..] towards [..]".
std::vector<double> camera_of(const std::string& err) {
    // Takes the last report in the text and stops at six numbers, so what follows them, such as
    // the picture's path, is not read. Fewer come back when no camera is told; callers compare the
    // size.
    std::vector<double> out;
    const std::size_t at = err.rfind("camera at ");
    if (at == std::string::npos) return out;
    std::string rest = err.substr(at);
    // Blanks in place of the brackets and commas leave bare numbers for `strtod`; where none
    // starts, as at the letters of "towards", the loop below steps on by one character.
    for (char& c : rest)
        if (c == '[' || c == ']' || c == ',') c = ' ';
    std::size_t i = 0;
    while (out.size() < 6 && i < rest.size()) {
        char* end = nullptr;
        const double v = std::strtod(rest.c_str() + i, &end);
        if (end != rest.c_str() + i) {
            out.push_back(v);
            i = static_cast<std::size_t>(end - rest.c_str());
        } else {
            ++i;
        }
    }
    return out;
}

void expect_near(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4) << i;
}

std::pair<std::uint32_t, std::uint32_t> png_size(const std::string& path) {
    const std::string b = text_of(path);
    // A PNG opens with 8 signature bytes, then the IHDR chunk's length and type, 4 bytes each; its
    // width and height fill bytes 16 to 23. A shorter file gives {0, 0}, which no expected size
    // equals.
    if (b.size() < 24) return {0, 0};
    const auto be32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        // Most significant byte first: 00 00 05 00 is 1280. The cast keeps a byte above 0x7F from
        // being extended as a negative `char`.
        for (std::size_t k = 0; k < 4; ++k) v = v << 8 | std::uint8_t(b[at + k]);
        return v;
    };
    return {be32(16), be32(20)};
}

struct Wav {
    std::uint16_t channels = 0, bits = 0;
    std::uint32_t rate = 0;
    std::vector<std::int16_t> samples;
};

Wav read_wav(const std::string& path) {
    const std::string b = text_of(path);
    Wav w;
    // The offsets below hold for the plain layout alone: a 16-byte `fmt ` chunk directly followed
    // by `data`, 44 bytes in all before the samples.
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0) return w;
    const auto le = [&](std::size_t at, std::size_t n) {
        std::uint32_t v = 0;
        for (std::size_t k = n; k-- > 0;) v = v << 8 | std::uint8_t(b[at + k]);
        return v;
    };
    w.channels = static_cast<std::uint16_t>(le(22, 2));
    w.rate = le(24, 4);
    w.bits = static_cast<std::uint16_t>(le(34, 2));
    const std::uint32_t size = le(40, 4);
    // Stops at whichever comes first, the file's end or the size the header declares, and drops an
    // odd last byte.
    for (std::size_t at = 44; at + 1 < b.size() && at < 44 + std::size_t{size}; at += 2)
        w.samples.push_back(static_cast<std::int16_t>(le(at, 2)));
    return w;
}

TEST_F(CutsceneCommand, TestcsInTheStadium) {
    const Outcome o = cutscene({"testcs", "Carrow", "--stadium", "england", "--time", "1.5", "--out", png("f.png")});
    ASSERT_EQ(o.status, 0) << o.err;
    if (zvk_testing::have_program("pngcheck")) {
        const auto check = zvk_testing::run_command("pngcheck " + zvk_testing::shell_quoted(png("f.png")));
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_NE(check.output.find("(1280x720, 32-bit RGB+alpha"), std::string::npos) << check.output;
    }
    EXPECT_EQ(png_size(png("f.png")), (std::pair<std::uint32_t, std::uint32_t>{1280, 720}));
    EXPECT_NE(o.err.find("  note: testcs: Trophy () has no model\n"), std::string::npos) << o.err;
    // The two lengths differ because slow motion adds to the wall time: here 0.50 s over the
    // clip's 2.50 s.
    EXPECT_NE(o.err.find("testcs: 5 characters, 1 shots, 2.50 s of clip (3.00 s played), 8 events\n"),
              std::string::npos)
        << o.err;
    EXPECT_TRUE(o.err.ends_with(fmt::format("; wrote {}\n", png("f.png")))) << o.err;
    EXPECT_EQ(camera_of(o.err).size(), 6u) << o.err;
    // No sound file was asked for.
    EXPECT_EQ(o.err.find(" s ON_AUDIO_"), std::string::npos) << o.err;

    const Outcome small = cutscene({"testcs", "--time", "1", "--size", "320x200", "--out", png("small.png")});
    ASSERT_EQ(small.status, 0) << small.err;
    EXPECT_EQ(png_size(png("small.png")), (std::pair<std::uint32_t, std::uint32_t>{320, 200}));
}

TEST_F(CutsceneCommand, WordsAndFailures) {
    const std::string usage_line = std::string(zvk_game::usage_text) + "\n";
    // No cutscene named: status 2 and the usage text. The failures further down, met while the
    // command works, end in status 1.
    Outcome o = cutscene({});
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(o.err.ends_with(usage_line)) << o.err;

    // The report comes out before the missing --out stops the command, so a cutscene can be
    // examined without drawing it.
    o = cutscene({"noshots", "--time", "0.5"});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.err.ends_with("zvk-game: cutscene needs --out FILE.png\n")) << o.err;
    EXPECT_NE(o.err.find("noshots: 1 characters, 0 shots, 2.00 s of clip (2.00 s played), 1 events\n"),
              std::string::npos)
        << o.err;

    o = cutscene({"absent", "--out", png("absent.png")});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("zvk-game: root/cs/absent/absent.txt: "), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(png("absent.png")));

    // On Linux /dev/full opens normally and fails each write for lack of space, so the failure
    // appears only while the picture is being written; the report must not claim that it was.
    o = cutscene({"twosec", "--out", "/dev/full"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err.find("wrote"), std::string::npos) << o.err;
}

TEST_F(CutsceneCommand, PlacementFromTheEnvironment) {
    const auto camera = [&](const std::string& name, const Env& env) {
        const Outcome o = cutscene({name, "--out", png(name + ".png")}, env);
        EXPECT_EQ(o.status, 0) << o.err;
        return camera_of(o.err);
    };
    // Without a shot there is no camera to follow, and the view falls back to (0, 20, -60) looking
    // at the origin.
    expect_near(camera("noshots", {}), {0, 20, -60, 0, 0, 0});
    // The camera stands at (0, 1, -5) looking along +z, unplaced.
    const std::vector<double> plain = camera("twosec", {});
    expect_near(plain, {0, 1, -5, 0, 1, -4});
    // Two numbers make no point, so the goal alone moves nothing. On the next line it is the
    // position that stands alone: "x" is skipped and three numbers remain.
    expect_near(camera("twosec", {{"ZVK_CS_AT", "1,2"}, {"ZVK_CS_GOAL", "0,0,0"}}), plain);
    expect_near(camera("twosec", {{"ZVK_CS_AT", "1,2,x,3"}}), plain);

    // Toward: the cutscene's origin at (1, 2, 3) facing the goal point.
    const zvk_game::cutscene::Block script{};
    const auto m = zvk_game::cutscene::placed(script, {1, 2, 3}, {11, 2, 3}, std::nullopt);
    // Points are row vectors: the axes start at elements 0, 4 and 8, the origin at 12.
    const auto at = [&](double x, double y, double z) {
        return std::vector<double>{x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
                                   x * m[2] + y * m[6] + z * m[10] + m[14]};
    };
    // The goal lies along +x, so the cutscene's z axis turns there: the camera, 5 behind the
    // origin and 1 above, comes to (-4, 3, 3) and looks at (-3, 3, 3).
    std::vector<double> toward = at(0, 1, -5);
    const auto target = at(0, 1, -4);
    toward.insert(toward.end(), target.begin(), target.end());
    expect_near(camera("twosec", {{"ZVK_CS_AT", "1,2,x,3"}, {"ZVK_CS_GOAL", "11, 2, 3"}}), toward);

    // "shvol" stands side-on: turned 270 degrees for team 0, 90 for team 1.
    expect_near(camera("shvol", {}), {5, 1, 0, 4, 1, 0});
    expect_near(camera("shvol", {{"ZVK_CS_TEAM", "+1"}}), {-5, 1, 0, -4, 1, 0});
}

TEST_F(CutsceneCommand, SoundCuesIntoAWavFile) {
    const std::string wav = path("s.wav").string();
    Outcome o = cutscene({"twosec", "--out", png("two.png")}, {{"ZVK_CS_WAV", wav}});
    ASSERT_EQ(o.status, 0) << o.err;
    // The sound outlasts the 2 s cutscene by about a second: 73 steps of 1838 frames are 134174
    // frames, which at 44100 Hz make 3.04 s, told as 3.0.
    EXPECT_NE(o.err.find(fmt::format("wrote {} (3.0 s)\n", wav)), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("    0.50 s ON_AUDIO_UENG_CHEER: plays\n"), std::string::npos) << o.err;
    Wav w = read_wav(wav);
    EXPECT_EQ(w.channels, 2u);
    EXPECT_EQ(w.rate, 44100u);
    EXPECT_EQ(w.bits, 16u);
    EXPECT_EQ(w.samples.size(), 2u * 134174u);  // 73 steps of 1838 frames

    o = cutscene({"testcs", "Vask", "--out", png("cs.png")}, {{"ZVK_CS_WAV", wav}});
    ASSERT_EQ(o.status, 0) << o.err;
    const auto line = [&](const std::string& at, const std::string& name, bool plays) {
        return fmt::format("  {:>6} s {}: {}\n", at, name, plays ? "plays" : "nothing");
    };
    // Joined into one text, the lines must appear in this order with nothing between them.
    const std::string cues = line("0.00", "ON_AUDIO_UENG_CHEER", true) + line("0.00", "ON_AUDIO_CROWD_ROAR", false) +
                             line("0.29", "ON_AUDIO_CROWDCUT_CROWD01", true) + line("1.04", "ON_AUDIO_FANFARE", false) +
                             line("1.50", "ON_AUDIO_CROWDCUT_CROWD01", false) +
                             line("1.50", "ON_AUDIO_BALL_BOUNCE", false) +
                             line("2.25", "ON_AUDIO_SPEECH_TBW01WINBRK", true);
    EXPECT_NE(o.err.find(cues), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("CS_SUBT_GOAL:"), std::string::npos) << o.err;
    w = read_wav(wav);
    double sum = 0;
    // Half a second is 22050 frames of two samples. Their root mean square must pass 100 out of
    // 32767, so a file that is silent, or nearly so, after the cue at 0.00 s fails.
    const std::size_t half_second = 2 * 22050;
    ASSERT_GE(w.samples.size(), half_second);
    for (std::size_t i = 0; i < half_second; ++i) sum += double(w.samples[i]) * double(w.samples[i]);
    EXPECT_GT(std::sqrt(sum / double(half_second)), 100.0);

    // A sound of 65535 frames at 0.01 fps would play for 75 days.
    fs::remove(wav);
    // The earlier file is removed first, so that the check below shows that this run made none. A
    // refused sound leaves the status 0 and the picture drawn.
    o = cutscene({"longcs", "--out", png("long.png")}, {{"ZVK_CS_WAV", wav}});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find(fmt::format("{}: cutscene too long for a WAV file\n", wav)), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(wav));
    EXPECT_TRUE(fs::exists(png("long.png")));

    // A sound file that cannot be written is told, and the picture is still made.
    o = cutscene({"twosec", "--out", png("still.png")}, {{"ZVK_CS_WAV", path("no/such/dir/s.wav").string()}});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find(path("no/such/dir/s.wav").string() + ": "), std::string::npos) << o.err;
    EXPECT_TRUE(fs::exists(png("still.png")));
}

}  // namespace
