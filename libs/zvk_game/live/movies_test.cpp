// The front end's movies: which source plays, its sound, its pictures by
// time and its end.
#include <chrono>
#include <algorithm>
#include <future>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/mp4_fixture.hpp"
#include "testing/ovra_xa_writer.hpp"
#include "testing/temp_dir.hpp"
#include "testing/tqi_writer.hpp"
#include "zvk_game/live/movies.hpp"

namespace {

namespace live = zvk_game::live;
namespace w = zvk_testing::tqi;
using live::Ending;
using zvk_assets::vfs::Vfs;

// Encodes `count` pictures of 32x16, each made from its own index.
std::vector<std::vector<std::uint8_t>> pictures(std::size_t count) {
    std::vector<std::vector<std::uint8_t>> out;
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(w::encode(w::test_planes(32, 16, static_cast<unsigned>(i)), {80, false, {}}).bytes);
    return out;
}

// A game folder with three movies: cup has 250 pictures (10 s), short has 3 (0.12 s), and broken
// has nothing but 8 bytes. err collects what the movie functions print, across all the starts of
// one test.
struct Disc {
    zvk_testing::TempDir dir;
    std::optional<Vfs> vfs;
    std::ostringstream err;

    Disc() {
        dir.write("movies/cup.tgq", w::movie(pictures(250)));
        dir.write("movies/short.tgq", w::movie(pictures(3)));
        // The length is given because the text holds zero bytes, at the first of which a plain
        // string literal would end.
        dir.write("movies/broken.tgq", std::string("SCHl\x08\0\0\0", 8));
        // Opened after the files are written; tests that add a movie of their own open it again.
        vfs = Vfs::open(dir.path()).value();
    }
    // `dirs` is a parameter by value because MovieSetup keeps just a span of it; it lives until
    // start_movie has returned. Without `audio` the movie gets no voice.
    std::optional<live::Playing> start(const std::string& name, bool skippable,
                                       std::vector<std::filesystem::path> dirs = {}, zvk_game::audio::Audio* audio = nullptr) {
        return live::start_movie({name, skippable}, {*vfs, dirs, 640, 480, false, audio}, live::Clock::now(), err);
    }
};

// One Playing is walked forward in time, because the picture last handed out decides whether the
// next call gives a new one.
TEST(DiscMovies, TwentyFivePicturesASecondUntilTheLast) {
    Disc d;
    auto playing = d.start("movies\\cup.tgq", true);
    ASSERT_TRUE(playing) << d.err.str();
    EXPECT_EQ(d.err.str(), "playing movies\\cup.tgq: movies/cup.tgq (10.0 s, any key skips)\n");
    bool skip = false;
    const struct {
        // Index by time: -1 is held at 0, so 0 and 0.039 (0.975) bring nothing new; 0.04 is 1, 5
        // is 125, 9.99 is 249.75 and so 249, and 9.995 is 249.875, still 249.
        double seconds;
        std::optional<std::size_t> shown;  // none: no new picture
    } steps[] = {{-1, 0}, {0, std::nullopt}, {0.039, std::nullopt}, {0.04, 1}, {5, 125}, {9.99, 249}, {9.995, std::nullopt}};
    for (const auto& s : steps) {
        EXPECT_EQ(live::ending(*playing, s.seconds, skip), Ending::Playing) << s.seconds;
        const auto picture = live::picture(*playing, s.seconds, d.err);
        EXPECT_EQ(picture.has_value(), s.shown.has_value()) << s.seconds;
        if (picture) {
            EXPECT_EQ(std::get<live::DiscMovie>(playing->source).shown, s.shown);
            // Four bytes a pixel: 32 * 16 * 4 = 2048.
            EXPECT_EQ(picture->pixels.size(), 32u * 16 * 4);
            EXPECT_FALSE(picture->bgra);
            EXPECT_FALSE(picture->movie_size);
        }
    }
    // 10.0 s is index 250 of 250 pictures, the first that does not exist; the other two reach the
    // end through the saturating cast.
    for (const double t : {10.0, 1e300, std::numeric_limits<double>::infinity()})
        EXPECT_EQ(live::ending(*playing, t, skip), Ending::Ended) << t;
}

TEST(DiscMovies, OnlySkippableMoviesTakeTheSkip) {
    Disc d;
    for (const bool skippable : {true, false}) {
        auto playing = d.start("movies/short.tgq", skippable);
        ASSERT_TRUE(playing);
        bool skip = true;
        // At 0.01 s the movie is at picture 0 of 3, so only the skip can end it here.
        EXPECT_EQ(live::ending(*playing, 0.01, skip), skippable ? Ending::Skipped : Ending::Playing);
        EXPECT_EQ(skip, !skippable) << "a movie that cannot be skipped leaves the flag alone";
        // In the skippable run the flag was used up by the call before; in the other it is still
        // set and must not turn the end into a skip.
        EXPECT_EQ(live::ending(*playing, 0.12, skip), Ending::Ended) << "3 pictures end at 0.12 s";
    }
    // 0.12 s prints as 0.1. The bracket closes right after the seconds, so this matches only the
    // line of the movie that cannot be skipped.
    EXPECT_NE(d.err.str().find("(0.1 s)\n"), std::string::npos) << d.err.str();
}

TEST(DiscMovies, WhatIsNotThereOrDoesNotReadPlaysNothing) {
    Disc d;
    EXPECT_FALSE(d.start("movies\\gone.tgq", true));
    // The prefix keeps the name as asked, with its backslash, while the vfs names the path it was
    // given, with a slash.
    EXPECT_EQ(d.err.str(), "movie movies\\gone.tgq: movies/gone.tgq: not found in the game data\n");
    // Empties the stream, so that the next comparison sees only the second movie's line.
    d.err.str("");
    EXPECT_FALSE(d.start("movies/broken.tgq", true));
    EXPECT_EQ(d.err.str(), "movie movies/broken.tgq: no pictures\n");
}

TEST(DiscMovies, ItsOwnSoundOnTheMixerWhileTheDirectorIsHushed) {
    Disc d;
    // An offline output lets the mixer be looked into without a sound device.
    auto audio = zvk_game::audio::Audio::with(*d.vfs, zvk_audio::output::Output::offline(44100));
    d.err.str("");
    auto playing = d.start("movies/cup.tgq", false, {}, &audio);
    ASSERT_TRUE(playing);
    ASSERT_TRUE(playing->voice);
    {
        // The lock is held only in this block: finish locks the mixer too and could not get it
        // while this thread still held it.
        auto mixer = audio.mixer().lock();
        ASSERT_TRUE(mixer->is_playing(*playing->voice));
        const auto params = mixer->params(*playing->voice);
        EXPECT_EQ(params->bus, zvk_audio::mixer::Bus::Music);
        const auto& voices = mixer->voices();
        const auto it = std::find_if(voices.begin(), voices.end(), [&](const auto& v) { return v.id == *playing->voice; });
        ASSERT_NE(it, voices.end());
        // Frames over rate is the sound's length in seconds, to be near 250 / 25 = 10.
        EXPECT_NEAR(static_cast<double>(it->current->frames()) / it->current->rate, 10.0, 0.1)
            << "the sound lasts as long as the pictures";
    }
    live::finish(*playing, Ending::Ended, &audio, d.err);
    EXPECT_FALSE(audio.mixer().lock()->is_playing(*playing->voice));
    EXPECT_NE(d.err.str().find("movies/cup.tgq ended\n"), std::string::npos) << d.err.str();
}

TEST(DiscMovies, WithoutASoundOutputTheMoviePlaysSilent) {
    Disc d;
    // One picture between a header and an end chunk, with no sound chunks. Here both the sound and
    // the output are absent, so finish has no voice to stop and no hush to lift.
    d.dir.write("movies/mute.tgq", w::write_chunks({w::header_chunk(), w::picture_chunk(pictures(1)[0]), w::end_chunk()}));
    d.vfs = Vfs::open(d.dir.path()).value();
    auto playing = d.start("movies/mute.tgq", true);
    ASSERT_TRUE(playing);
    EXPECT_FALSE(playing->voice);
    // A stream of its own, so that the whole of what finish prints can be compared.
    std::ostringstream err;
    live::finish(*playing, Ending::Skipped, nullptr, err);
    EXPECT_EQ(err.str(), "movies/mute.tgq skipped\n");
}

// An HD movie whose decoder sends nothing and never says it is done: it
// ends two seconds after its picture track's length, whatever its sound's
// (a second of it, or none), or two seconds in when the file gives no length.
TEST(HdMovies, ADecoderThatNeverEndsEndsTwoSecondsAfterThePicturesLength) {
    // 1000 samples of one channel at 1000 a second: a sound of 1 s.
    auto pcm = std::make_shared<zvk_formats::ovra_audio::Pcm>();
    pcm->channels = 1;
    pcm->rate = 1000;
    pcm->samples.assign(1000, 0);
    struct Case {
        std::shared_ptr<const zvk_formats::ovra_audio::Pcm> sound;
        double pictures, end;
    };
    // Each end is the pictures' length plus kHdOverrun: 1 + 2 = 3, 8 + 2 = 10 with and without the
    // sound, 0 + 2 = 2.
    for (const Case& c : {Case{pcm, 1, 3}, Case{nullptr, 8, 10}, Case{pcm, 8, 10}, Case{nullptr, 0, 2}}) {
        auto release = std::make_shared<std::promise<void>>();
        auto hd = zvk_video::HdMovie::start(32, 16, 32, 16, c.sound, "stuck",
                                            [gate = release->get_future().share()](auto sender) {
                                                // Holds the decoder function here until the test
                                                // lets it go, so that it sends no picture and does
                                                // not return.
                                                gate.wait();
                                                (void)sender;
                                            });
        ASSERT_TRUE(hd) << hd.error();
        hd->set_video_seconds(c.pictures);
        live::Playing playing{std::nullopt, live::Source{std::in_place_index<0>, std::move(*hd)}, "movies/x.tgq",
                              live::Clock::now(), false};
        // Set on purpose: the movie is not skippable, so the flag must not end it early.
        bool skip = true;
        EXPECT_EQ(live::ending(playing, c.end - 0.01, skip), Ending::Playing) << c.pictures;
        EXPECT_EQ(live::ending(playing, c.end, skip), Ending::Ended) << c.pictures;
        std::ostringstream err;
        EXPECT_FALSE(live::picture(playing, 1, err));
        // Lets the decoder function return; otherwise it would still be waiting when `playing` is
        // destroyed at the end of this round.
        release->set_value();
    }
}

// A skip that arrives in the redraw the movie ends in: "skipped".
TEST(DiscMovies, ASkipInTheLastRedrawIsASkip) {
    // One picture lasts 0.04 s, so at 10 s the movie is long over and the skip and the end meet in
    // one call. The skip wins and is cleared, so that the same call again says Ended.
    Disc d;
    d.dir.write("movies/one.tgq", w::write_chunks({w::header_chunk(), w::picture_chunk(pictures(1)[0]), w::end_chunk()}));
    d.vfs = Vfs::open(d.dir.path()).value();
    auto playing = d.start("movies/one.tgq", true);
    ASSERT_TRUE(playing);
    bool skip = true;
    EXPECT_EQ(live::ending(*playing, 10, skip), Ending::Skipped);
    EXPECT_FALSE(skip);
    EXPECT_EQ(live::ending(*playing, 10, skip), Ending::Ended);
}

// A silent pack movie plays its pictures' length.
TEST(HdMovies, ASilentMovieLastsAsLongAsItsPictures) {
    // The pack movie is made by ffmpeg on the spot, so without it the test is skipped and does not
    // fail.
    if (!zvk_testing::mp4::available()) GTEST_SKIP() << "no ffmpeg";
    Disc d;
    zvk_testing::TempDir pack;
    zvk_testing::mp4::Options o{.width = 64, .height = 64, .seconds = 3, .sound = false};
    ASSERT_FALSE(zvk_testing::mp4::make(pack.path() / "cup.mp4", o));
    auto playing = d.start("movies\\cup.tgq", true, {pack.path()});
    ASSERT_TRUE(playing) << d.err.str();
    const auto* hd = std::get_if<zvk_video::HdMovie>(&playing->source);
    ASSERT_TRUE(hd) << d.err.str();
    // The length comes from the picture track, as the file has no sound to take it from.
    EXPECT_NEAR(hd->video_seconds(), 3, 0.05);
    EXPECT_NE(d.err.str().find("(3.0 s, any key skips)"), std::string::npos) << d.err.str();
    bool skip = false;
    // 2.5 s lies before the last pictures. 5.5 s lies past 3 + 2 = 5, so the movie ends there even
    // if the decoder has not finished.
    EXPECT_EQ(live::ending(*playing, 2.5, skip), Ending::Playing);
    EXPECT_EQ(live::ending(*playing, 5.5, skip), Ending::Ended);
}

// The pack's file differs from the name asked for in folder, case and extension and must still be
// found. The first folder does not exist, which must not stop the search.
TEST(HdMovies, APackMovieOfTheSameNamePlaysFirst) {
    if (!zvk_testing::mp4::available()) GTEST_SKIP() << "no ffmpeg";
    Disc d;
    zvk_testing::TempDir pack;
    zvk_testing::mp4::Options o;
    o.seconds = 1;
    ASSERT_FALSE(zvk_testing::mp4::make(pack.path() / "CUP.mp4", o));
    auto playing = d.start("movies\\cup.tgq", true, {d.dir.path() / "none", pack.path()});
    ASSERT_TRUE(playing) << d.err.str();
    ASSERT_TRUE(std::holds_alternative<zvk_video::HdMovie>(playing->source)) << d.err.str();
    EXPECT_NE(d.err.str().find(fmt::format("playing movies\\cup.tgq: {} through OpenH264 at 320x180 (1.0 s, any key skips)",
                                           (pack.path() / "CUP.mp4").string())),
              std::string::npos)
        << d.err.str();
    bool skip = false;
    // The decoder may not have the picture ready at once, so it is asked for again and again, for
    // at most 20 s.
    std::optional<live::MoviePicture> first;
    const auto began = std::chrono::steady_clock::now();
    while (!first && std::chrono::steady_clock::now() - began < std::chrono::seconds(20)) first = live::picture(*playing, 0.5, d.err);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->bgra);
    EXPECT_EQ(first->movie_size, (std::pair<std::uint32_t, std::uint32_t>{320, 180}));
    // 3.5 s is past the picture length plus the overrun, 1 + 2 = 3.
    EXPECT_EQ(live::ending(*playing, 3.5, skip), Ending::Ended);
}

}  // namespace
