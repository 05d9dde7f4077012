// The view, shot and movie commands run as a player runs them, on the
// synthetic game data: their files, statuses and messages. The viewer's
// window needs an X display and xdotool; without them that test skips. It
// is driven by the lines it prints: each key once the last one's line came.

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/game_data/suite.hpp"
#include "testing/ovra_xa_writer.hpp"
#include "testing/run_command.hpp"
#include "testing/tqi_writer.hpp"
#include "testing/watched_program.hpp"
#include "zvk_formats/tqi.hpp"
#include "zvk_game/program/usage.hpp"

namespace {

namespace fs = std::filesystem;
using zvk_testing::have_program;
using zvk_testing::shell_quoted;
using Words = std::vector<std::string>;

// Names in the synthetic game data, given to the commands as a player would type them; outputs go
// to real paths instead.
constexpr const char* kModel = "root/csmodels/testbot/testbot.fpm";
constexpr const char* kSet = "root/Anims/testbot.fas";
constexpr const char* kMovie = "movies/tools.tgq";

using zvk_testing::text_of;
using zvk_testing::game_data::Outcome;
using zvk_testing::WatchedProgram;

// Width and height from a PNG's header.
std::pair<std::uint32_t, std::uint32_t> png_size(const fs::path& path) {
    const std::string b = text_of(path);
    // A PNG opens with an 8-byte signature, then the header chunk's 4-byte length and 4-byte type,
    // so the width is at 16, the height at 20 and both end at 24. A shorter file gives 0 by 0, a
    // size no test expects.
    if (b.size() < 24) return {0, 0};
    // The numbers are big-endian: bytes 0, 0, 5, 0 make 1280. Each char goes through an unsigned
    // byte first, since a negative one would spread its sign over the higher bits.
    const auto be32 = [&](std::size_t at) {
        return std::uint32_t(std::uint8_t(b[at])) << 24 | std::uint32_t(std::uint8_t(b[at + 1])) << 16 |
               std::uint32_t(std::uint8_t(b[at + 2])) << 8 | std::uint32_t(std::uint8_t(b[at + 3]));
    };
    return {be32(16), be32(20)};
}

class Tools : public zvk_testing::game_data::Suite {
protected:
    // Puts a --mods pair for each folder before the command's own words, then runs the game to its
    // end.
    Outcome run(const Words& words, const Words& mods = {}) const {
        Words all;
        for (const auto& m : mods) all.insert(all.end(), {"--mods", m});
        all.insert(all.end(), words.begin(), words.end());
        return run_game(all);
    }

    WatchedProgram& viewer(const Words& extra);
    // An empty DISPLAY counts as none.
    static bool window_tools() {
        const char* display = std::getenv("DISPLAY");
        return display && *display && have_program("xdotool");
    }
    // Owns the running viewer, so the reference that viewer() returns is good until the next call
    // or the end of the test.
    std::optional<WatchedProgram> watching;

    // A --mods folder holding `files`.
    std::string mods(const std::map<std::string, std::vector<std::uint8_t>>& files) const {
        // The names are paths as the game asks for them, laid out below one shared folder.
        for (const auto& [name, bytes] : files) dir.write("mods/" + name, bytes);
        return (dir.path() / "mods").string();
    }
};

// Checks looping through the finished pictures: times a whole number of loops apart must give
// identical files. SPIN has 60 frames at 30 fps, so a loop is 2 s.
TEST_F(Tools, ShotPosesTheClipAtItsLoopedFrame) {
    const auto shot_at = [&](const std::string& time) {
        // The time is part of the file name, so no call overwrites another's picture.
        const std::string out = path("shot" + time + ".png").string();
        const Outcome o = run({"shot", kModel, "--anim", kSet, "--out", out, "--time", time});
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_NE(o.err.find("adapter: "), std::string::npos) << o.err;
        EXPECT_TRUE(o.err.ends_with(fmt::format("wrote {}\n", out))) << o.err;
        EXPECT_NE(o.err.find(fmt::format("{}: 3 clips; playing 0 (SPIN)\n", kSet)), std::string::npos) << o.err;
        if (have_program("pngcheck")) {
            EXPECT_EQ(zvk_testing::run_command("pngcheck -q " + shell_quoted(out)).status, 0);
        }
        // The size used when --size is absent.
        EXPECT_EQ(png_size(out), (std::pair<std::uint32_t, std::uint32_t>{1280, 720}));
        return text_of(out);
    };
    // Whole files compared as booleans: a failure need not print them.
    const std::string frame15 = shot_at("2.5");
    // 4.5 s is frame 135, less two loops of 60 is 15.
    EXPECT_TRUE(shot_at("4.5") == frame15);
    // -0.5 s is frame -15, which wraps to 45, as 1.5 s reaches directly.
    const std::string frame45 = shot_at("-0.5");
    EXPECT_TRUE(shot_at("1.5") == frame45);
    EXPECT_TRUE(frame15 != frame45);
    // 0.533 s at 30 fps is frame 15.99, close enough to 16 to tell neighbouring frames apart.
    EXPECT_TRUE(shot_at("0.533") != frame15) << "frame 16 differs from frame 15";
    // A time that is not finite poses the first frame.
    EXPECT_TRUE(shot_at("inf") == shot_at("0"));

    // No --anim here: a shot works without clips.
    const std::string small = path("small.png").string();
    EXPECT_EQ(run({"shot", kModel, "--out", small, "--size", "320x200"}).status, 0);
    EXPECT_EQ(png_size(small), (std::pair<std::uint32_t, std::uint32_t>{320, 200}));
}

TEST_F(Tools, ShotCameraAndOutputFailures) {
    const std::string usage_line = std::string(zvk_game::usage_text) + "\n";
    Outcome o = run({"shot", kModel});
    // Status 2 goes with the usage text, status 1 with a failure message. A missing --out is
    // noticed only after the pixels are read back, which is why the adapter line is there.
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(o.err.ends_with(usage_line));
    EXPECT_NE(o.err.find("adapter: "), std::string::npos) << "renders first";
    // No output name was given, so the whole folder is searched for a stray picture.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        EXPECT_NE(entry.path().extension(), ".png") << entry.path();

    // Each entry is an option and its value. The camera values that are not finite and the sizes
    // with a side of 0 all have to end as usage errors and leave no file.
    for (const Words& camera : {Words{"--yaw", "inf"}, Words{"--pitch", "nan"}, Words{"--zoom", "-inf"},
                                Words{"--look-at", "1,nan,2"}, Words{"--size", "0x600"}, Words{"--size", "8x0"}}) {
        Words words{"shot", kModel, "--out", path("bad.png").string()};
        words.insert(words.end(), camera.begin(), camera.end());
        o = run(words);
        EXPECT_EQ(o.status, 2) << camera[0];
        EXPECT_FALSE(fs::exists(path("bad.png")));
    }

    // A size past the GPU's limit is a usage error before the model and
    // its clips load.
    o = run({"shot", kModel, "--anim", kSet, "--size", "20000x100", "--out", path("huge.png").string()});
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_NE(o.err.find("zvk-game: --size 20000x100: larger than the GPU's "), std::string::npos) << o.err;
    EXPECT_TRUE(o.err.ends_with(usage_line));
    // The scene prints its clip line while loading, so its absence shows that the size was refused
    // first.
    EXPECT_EQ(o.err.find("clips"), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(path("huge.png")));

    // A zoom of 0 is the nearest the wheel allows, not an infinite distance.
    EXPECT_EQ(run({"shot", kModel, "--zoom", "0", "--out", path("z0.png").string()}).status, 0);
    EXPECT_EQ(run({"shot", kModel, "--zoom", "0.05", "--out", path("z5.png").string()}).status, 0);
    // Identical files show that zoom 0 and zoom 0.05 put the camera at the same distance.
    EXPECT_TRUE(text_of(path("z0.png")) == text_of(path("z5.png")));

    // A PNG that cannot be finished is reported, never announced as written.
    o = run({"shot", kModel, "--out", "/dev/full"});
    // /dev/full can be opened but fails writes as if the disk were full, so the error comes only
    // after a complete render.
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err.find("wrote"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("zvk-game: "), std::string::npos) << o.err;

    // This model has no skeleton, so the message comes from the scene and ends the run with status
    // 1, not as a usage error.
    o = run({"shot", "root/Balls/lobbet.fpm", "--anim", kSet, "--out", path("x.png").string()});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.err.ends_with("zvk-game: --anim needs a skinned model\n")) << o.err;
    o = run({"shot", kModel, "--anim", kSet, "--clip", "7", "--out", path("x.png").string()});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.err.ends_with(fmt::format("zvk-game: no clip 7 in {}\n", kSet))) << o.err;
    // Covers both failed runs above, which name the same output.
    EXPECT_FALSE(fs::exists(path("x.png")));
}

TEST_F(Tools, ShotLookAtMovesTheCamera) {
    // The cameras themselves are compared in the framing test.
    const std::string plain = path("plain.png").string(), away = path("away.png").string();
    ASSERT_EQ(run({"shot", kModel, "--out", plain}).status, 0);
    // The space after the first comma is deliberate: the option has to accept it.
    ASSERT_EQ(run({"shot", kModel, "--out", away, "--look-at", "100, 0,0"}).status, 0);
    EXPECT_TRUE(text_of(plain) != text_of(away));
}

TEST_F(Tools, MovieWritesPicturesPlanesAndSound) {
    // Six frames in 0.24 s are 25 a second. Every kind of output prints this line first.
    const std::string head = fmt::format("{}: 64x48, 6 frames (0.24 s)\n", kMovie);
    // The odd case of this ending and of the .wav below shows that the output kind is chosen
    // without regard to case.
    const std::string yuv = path("a.YUV").string();
    Outcome o = run({"movie", kMovie, "--out", yuv});
    ASSERT_EQ(o.status, 0) << o.err;
    // The decoding time differs from run to run, so only the text on either side of it is
    // compared.
    EXPECT_TRUE(o.err.starts_with(head + "decoded in ")) << o.err;
    EXPECT_TRUE(o.err.ends_with(fmt::format(" s\nwrote {}\n", yuv))) << o.err;
    // Each frame is a full plane of brightness and two colour planes of a quarter its size: 64 x
    // 48 x 3 / 2 is 4608 bytes, and six frames make 27648.
    EXPECT_EQ(fs::file_size(yuv), 6u * 64 * 48 * 3 / 2);

    const std::string wav = path("a.Wav").string();
    o = run({"movie", kMovie, "--out", wav});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, head + "22050 Hz, 2 channels, 0.25 s\n" + fmt::format("wrote {}\n", wav));
    if (have_program("soxi")) {
        EXPECT_EQ(zvk_testing::run_command("soxi -r " + shell_quoted(wav)).output, "22050\n");
        EXPECT_EQ(zvk_testing::run_command("soxi -c " + shell_quoted(wav)).output, "2\n");
    }

    const auto picture = [&](const std::string& time) {
        const std::string out = path("p" + time + ".png").string();
        const Outcome p = run({"movie", kMovie, "--out", out, "--time", time});
        EXPECT_EQ(p.status, 0) << p.err;
        EXPECT_EQ(p.err, head + fmt::format("wrote {}\n", out));
        EXPECT_EQ(png_size(out), (std::pair<std::uint32_t, std::uint32_t>{64, 48}));
        return text_of(out);
    };
    // A time past the end gives the last picture, frame 5, which starts at 0.2 s.
    EXPECT_TRUE(picture("99") == picture("0.2"));
    // A movie holds its first picture for negative times, where a shot's clip would loop.
    EXPECT_TRUE(picture("-1") == picture("0"));
    EXPECT_TRUE(picture("0") != picture("0.2"));
    // At 25 frames a second this is frame 2.5e301, more than any integer index holds, and it still
    // has to end at the last picture.
    EXPECT_TRUE(picture("1e300") == picture("0.2"));
}

TEST_F(Tools, MovieFailuresAndOddFiles) {
    namespace w = zvk_testing::tqi;
    zvk_testing::ovra::XaStream silent;
    silent.channels = {std::vector<std::int16_t>(560, 0), std::vector<std::int16_t>(560, 0)};
    // A rate of 0 would make the length a division by zero; the last case below checks what is
    // printed instead.
    silent.rate = 0;
    const auto big = w::encode(w::test_planes(64, 48, 1)).bytes;
    const auto small = w::encode(w::test_planes(32, 16, 2)).bytes;
    w::EncodeOptions cut;
    cut.picture.drop_words = 20;
    const auto damaged = w::encode(w::test_planes(64, 48, 3), cut).bytes;
    // Decoded here as well, to get the decoder's own words for the message expected from the
    // program, and to make sure the cut really breaks the picture.
    const auto decoded = zvk_formats::tqi::decode(damaged);
    ASSERT_FALSE(decoded) << "the cut picture must not decode";
    const std::string folder = mods({
        {"movies/damaged.tgq", w::movie({big, damaged, big})},
        {"movies/nopic.tgq", w::write_chunks({w::header_chunk(), w::sound_chunk(), w::end_chunk()})},
        {"movies/shrink.tgq", w::movie({big, small})},
        {"movies/rate0.tgq", w::movie_with_sound({big}, zvk_testing::ovra::write_xa_schl(silent))},
    });

    // The file has a header, sound and an end but no picture. Even the .wav output is refused,
    // though there is a sound chunk.
    for (const char* out : {"n.png", "n.yuv", "n.wav"}) {
        const Outcome o = run({"movie", "movies/nopic.tgq", "--out", path(out).string()}, {folder});
        EXPECT_EQ(o.status, 1);
        EXPECT_TRUE(o.err.ends_with("zvk-game: movies/nopic.tgq: no pictures\n")) << o.err;
        EXPECT_FALSE(fs::exists(path(out)));
    }

    Outcome o = run({"movie", "movies/absent.tgq", "--out", path("a.png").string()});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.err.starts_with("zvk-game: movies/absent.tgq: ")) << o.err;
    // Unlike a shot, a movie without --out ends with status 1 and a message of its own, before
    // anything else is printed.
    o = run({"movie", kMovie});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "zvk-game: movie needs --out FILE.png|.yuv|.wav\n");

    // Each picture is written at its own size.
    const std::string second = path("second.png").string();
    // At 25 frames a second 0.04 s is frame 1, the smaller picture.
    o = run({"movie", "movies/shrink.tgq", "--out", second, "--time", "0.04"}, {folder});
    ASSERT_EQ(o.status, 0) << o.err;
    // The printed size is the first picture's, 64x48, although the file written below is 32x16.
    EXPECT_NE(o.err.find("\nmovies/shrink.tgq: 64x48, 2 frames (0.08 s)\n"), std::string::npos) << o.err;
    EXPECT_EQ(png_size(second), (std::pair<std::uint32_t, std::uint32_t>{32, 16}));

    // A picture that does not decode ends the run by its index, and the
    // planes gathered before it are not written.
    const std::string frame_error = fmt::format("zvk-game: frame 1: {}\n", decoded.error().text());
    o = run({"movie", "movies/damaged.tgq", "--out", path("d.yuv").string()}, {folder});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.err.ends_with(frame_error)) << o.err;
    EXPECT_EQ(o.err.find("decoded in"), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(path("d.yuv")));
    // Neither the named file nor a partial one beside it may be left behind.
    EXPECT_FALSE(fs::exists(path("d.yuv.part")));
    // 0.04 s picks frame 1, the damaged one, so the same message is due for a single picture.
    o = run({"movie", "movies/damaged.tgq", "--out", path("d.png").string(), "--time", "0.04"}, {folder});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.err.ends_with(frame_error)) << o.err;
    EXPECT_FALSE(fs::exists(path("d.png")));
    // Without --time the first picture is taken, and the damage after it does not matter.
    EXPECT_EQ(run({"movie", "movies/damaged.tgq", "--out", path("d0.png").string()}, {folder}).status, 0);

    o = run({"movie", "movies/rate0.tgq", "--out", path("r.wav").string()}, {folder});
    EXPECT_EQ(o.status, 0) << o.err;
    // The 560 samples of each channel are printed as 560 s, as if the rate were 1, so a rate of 0
    // neither stops the run nor prints an infinite length.
    EXPECT_NE(o.err.find("0 Hz, 2 channels, 560.00 s\n"), std::string::npos) << o.err;
}

// The viewer of the test model with `extra` words, watched as it runs.
WatchedProgram& Tools::viewer(const Words& extra) {
    Words words{"view", kModel};
    words.insert(words.end(), extra.begin(), extra.end());
    // Starting a viewer replaces the one held before, so an earlier reference must not be used
    // after this.
    return watching.emplace(watched(words));
}

// The window's size as xdotool gives it ("Geometry: WxH").
std::string geometry(WatchedProgram& program) {
    const auto id = program.window();
    // The error text is returned in place of the geometry, so a failed search for the size prints
    // the reason.
    if (!id) return id.error();
    return zvk_testing::run_command("xdotool getwindowgeometry " + *id).output;
}

TEST_F(Tools, ViewerWindowStepsClipsResizesAndEndsOnEscape) {
    if (!window_tools()) GTEST_SKIP() << "no X display or no xdotool";
    // Each step once the last one's clip line has come; after the resize
    // the surface and the depth view are made again before a clip's step
    // and its frame, and Escape after that.
    WatchedProgram& view = viewer({"--anim", kSet});
    // Each pair is a line to wait for and the key to press once it has come. Left from clip 0
    // wraps to clip 2, Right wraps back to 0, and the last Right leads to clip 1, awaited below.
    const auto stepped = view.drive({{"clip 0 (SPIN), 60 frames at 30 fps", "Left"},
                                     {"clip 2 (WALK), 20 frames at 20 fps", "Right"},
                                     {"clip 0 (SPIN), 60 frames at 30 fps", "Right"}});
    ASSERT_TRUE(stepped) << stepped.error();
    const auto wave = view.await("clip 1 (WAVE), 30 frames at 30 fps");
    ASSERT_TRUE(wave) << wave.error();
    const std::string opened = geometry(view);
    EXPECT_NE(opened.find("Geometry: 1280x720"), std::string::npos) << opened;
    const auto id = view.window();
    ASSERT_TRUE(id) << id.error();
    // With --sync xdotool waits for the window to change size, so the geometry read next is the
    // new one.
    EXPECT_EQ(zvk_testing::run_command("xdotool windowsize --sync " + *id + " 800 500").status, 0);
    const std::string resized = geometry(view);
    EXPECT_NE(resized.find("Geometry: 800x500"), std::string::npos) << resized;
    // Clip 1 was showing, so Left leads to clip 0; its line proves that the viewer still answers
    // after the resize, and only then is Escape sent.
    const auto after = view.drive({{"", "Left"}, {"clip 0 (SPIN), 60 frames at 30 fps", "Escape"}});
    ASSERT_TRUE(after) << after.error();
    const auto o = view.finish();
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("adapter: "), std::string::npos) << o.err;
}

TEST_F(Tools, ViewerWindowOpensAtTheSizeAsked) {
    if (!window_tools()) GTEST_SKIP() << "no X display or no xdotool";
    WatchedProgram& view = viewer({"--size", "640x360"});
    const std::string opened = geometry(view);
    EXPECT_NE(opened.find("Geometry: 640x360"), std::string::npos) << opened;
    // Without clips there is no clip line to wait for, so the key is sent directly, after the
    // window has been found for its geometry.
    const auto pressed = view.press("Escape");
    ASSERT_TRUE(pressed) << pressed.error();
    const auto o = view.finish();
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err.find("clip "), std::string::npos) << "no clip without --anim: " << o.err;
}

}  // namespace
