/*
 * Plays whole MP4 files through the H.264 decoder and compares the pictures, times and sound with
 * what ffmpeg and ffprobe give for the same files. The fixtures are encoded once for the suite,
 * and the tests that need damaged files patch copies of their bytes. A playing test opens a movie,
 * lets play() drive it with a clock made of the expected picture times, and holds the pictures
 * against reference(). That helper converts ffmpeg's raw planes with the library's own to_bgra, so
 * the colour arithmetic is taken as given here. The last test goes below the movie object and runs
 * prepare() and pictures() directly over a channel.
 */
#include "zvk_video/openh264.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "testing/mp4_fixture.hpp"
#include "testing/png_writer.hpp"
#include "testing/run_command.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_core/files.hpp"
#include "zvk_video/open.hpp"
#include "zvk_video/yuv.hpp"

namespace {

namespace mp4 = zvk_testing::mp4;
using zvk_video::HdMovie;
using zvk_video::Picture;

// The fixtures, made once for the whole program: 2 s at 24 pictures a
// second, 320 x 180, main profile with two B-frames, stereo AAC at 44100 Hz;
// the same without sound; and one with MPEG-4 part 2 pictures.
class Movies : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(mp4::available()) << "ffmpeg and ffprobe make the fixtures (scripts/install-deps)";
        // Held by a plain static pointer, so that the directory is removed in TearDownTestSuite
        // and not during static destruction. The tests and both helpers below dereference it,
        // which holds from here until the teardown.
        dir_ = new zvk_testing::TempDir;
        for (const auto& [name, options] :
             {std::pair{"f.mp4", mp4::Options{}}, std::pair{"silent.mp4", mp4::Options{.sound = false}},
              std::pair{"mpeg4.mp4", mp4::Options{.video_codec = "mpeg4"}}}) {
            // make() hands back a text when it fails, so an empty result is the good case.
            const auto failed = mp4::make(dir_->path() / name, options);
            ASSERT_FALSE(failed) << *failed;
        }
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::filesystem::path path(const char* name) { return dir_->path() / name; }
    // Reads the file anew at each call, so a test can damage its copy and leave the shared fixture
    // as it was.
    static std::vector<std::uint8_t> bytes(const char* name) { return zvk_core::read_file(path(name)).value(); }

    static zvk_testing::TempDir* dir_;
};
zvk_testing::TempDir* Movies::dir_ = nullptr;

// Every picture the movie hands out with a clock that moves on to the next
// expected time once a picture comes, waiting for the thread in between.
std::vector<Picture> play(HdMovie& movie, const std::vector<double>& times) {
    std::vector<Picture> out;
    // A thread that stalls ends the loop after a minute with too few pictures. The callers' count
    // of 48 then fails instead of the test hanging.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Moves on when a picture has come, not with real time, so a slow machine can't make the movie
    // skip pictures. Once the expected times are used up the clock jumps to 1e9, which makes
    // whatever is left due at once and would show surplus pictures in the count.
    std::size_t next = 0;
    while (!movie.finished() && std::chrono::steady_clock::now() < give_up) {
        // ffprobe prints six decimals: a microsecond on covers the rounding.
        const double clock = next < times.size() ? times[next] + 1e-6 : 1e9;
        if (auto p = movie.picture(clock)) {
            out.push_back(std::move(*p));
            ++next;
        } else {
            // Nothing is due or decoded yet: give the decoding thread time without spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return out;
}

void write_golden(const std::string& name, const Picture& picture, std::uint32_t width, std::uint32_t height) {
    zvk_testing::PngPicture png;
    png.width = width;
    png.height = height;
    // PNG's truecolour with alpha: four samples a pixel in the order R, G, B, A. The pictures hold
    // B, G, R, A, hence the index order 2, 1, 0, 3 below.
    png.color_type = 6;
    for (std::size_t i = 0; i < picture.bgra.size(); i += 4)
        for (const std::size_t c : {2, 1, 0, 3}) png.samples.push_back(picture.bgra[i + c]);
    const auto path = std::filesystem::current_path() / name;
    const auto written = zvk_core::write_atomic(path, zvk_core::with_extension(path, ".png.part"), zvk_testing::write_png(png));
    ASSERT_TRUE(written) << path;
    std::printf("wrote %s\n", path.c_str());
    // An extra check of the written file where the tool is installed; without it the golden is
    // still written.
    if (zvk_testing::have_program("pngcheck")) {
        const auto check = zvk_testing::run_command("pngcheck " + zvk_testing::shell_quoted(path.string()));
        EXPECT_EQ(check.status, 0) << check.output;
    }
}

// The planes of picture `index` of ffmpeg's own decoding, at step `step`.
std::vector<std::uint8_t> reference(const std::vector<std::uint8_t>& yuv, std::size_t index, std::uint32_t w,
                                    std::uint32_t h, unsigned step) {
    // ffmpeg's pictures lie back to back without padding: Y, then U, then V. For 320 x 180 that is
    // 57600 + 14400 + 14400 = 86400 bytes, so picture 5 starts at byte 432000. Width and height
    // must be even for the quarter to be exact.
    const std::size_t luma = std::size_t{w} * h, chroma = luma / 4;
    const std::uint8_t* y = yuv.data() + index * (luma + 2 * chroma);
    const zvk_video::yuv::Planes planes{y, y + luma, y + luma + chroma, w, w / 2, w, h};
    return zvk_video::yuv::to_bgra(planes, step);
}

TEST_F(Movies, PicturesInDisplayOrderAsFfmpegDecodesThem) {
    const auto times = mp4::picture_times(path("f.mp4"));
    ASSERT_EQ(times.size(), 48u);
    const auto yuv = mp4::yuv420p_pictures(path("f.mp4"));
    // 48 pictures of 86400 bytes. A shorter buffer would let reference() read past its end, so
    // this has to stop the test.
    ASSERT_EQ(yuv.size(), 48u * 320 * 180 * 3 / 2);

    // The window is larger than the picture, and pictures aren't enlarged: the size stays 320 x
    // 180 and the reference below uses step 0.
    auto movie = zvk_video::open(path("f.mp4"), 1920, 1080, true);
    ASSERT_TRUE(movie) << movie.error();
    EXPECT_EQ(movie->decoder(), "OpenH264");
    EXPECT_EQ(movie->width(), 320u);
    EXPECT_EQ(movie->height(), 180u);
    const auto pictures = play(*movie, times);
    ASSERT_EQ(pictures.size(), 48u) << "the decoder's last pictures are drained too";
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Picture& p = pictures[i];
        EXPECT_NEAR(p.time, times[i], 1e-6) << i;
        if (i > 0) {
            // With B-frames the decoding order differs from the display order, so a missing
            // reordering shows up as a time that goes back.
            EXPECT_GT(p.time, pictures[i - 1].time) << i;
        }
        ASSERT_EQ(p.bgra.size(), 320u * 180 * 4) << i;
        // Every fourth byte from the third on is alpha. It asserts rather than expects, to stop at
        // the first bad pixel instead of reporting up to 57600 of them.
        for (std::size_t a = 3; a < p.bgra.size(); a += 4) ASSERT_EQ(p.bgra[a], 255) << i;
        EXPECT_TRUE(p.bgra == reference(yuv, i, 320, 180, 0)) << "picture " << i << " differs from ffmpeg's";
    }
    // Runs when the variable is exactly "write". The null test comes first because a std::string
    // can't be made from a null pointer.
    if (const char* g = std::getenv("ZVK_GOLDEN"); g && std::string(g) == "write")
        write_golden("hd_movie_first.png", pictures[0], 320, 180);
}

TEST_F(Movies, ASmallWindowReducesThePictures) {
    auto movie = zvk_video::open(path("f.mp4"), 160, 90, false);
    ASSERT_TRUE(movie) << movie.error();
    // Fitted 160 x 90: half the size covers it, a quarter does not.
    EXPECT_EQ(movie->width(), 160u);
    EXPECT_EQ(movie->height(), 90u);
    // The source size stays that of the track although the pictures are handed out reduced.
    EXPECT_EQ(movie->source_width(), 320u);
    const auto yuv = mp4::yuv420p_pictures(path("f.mp4"));
    const auto pictures = play(*movie, mp4::picture_times(path("f.mp4")));
    ASSERT_EQ(pictures.size(), 48u);
    // The reference starts from the full 320 x 180 planes and reduces them by one step itself, so
    // the row lengths passed are those of the source.
    EXPECT_TRUE(pictures[5].bgra == reference(yuv, 5, 320, 180, 1));
}

TEST_F(Movies, TheWholeSoundIsDecodedAtOpen) {
    auto movie = zvk_video::open(path("f.mp4"), 320, 180, true);
    ASSERT_TRUE(movie) << movie.error();
    ASSERT_TRUE(movie->sound());
    EXPECT_EQ(movie->sound()->channels, 2u);
    EXPECT_EQ(movie->sound()->rate, 44100u);
    const auto expected = mp4::sound_seconds(path("f.mp4"));
    ASSERT_TRUE(expected);
    // AAC comes in blocks of 1024 samples, about 23 ms at 44100 Hz. The tolerance leaves room for
    // two blocks of padding at the ends.
    EXPECT_NEAR(movie->seconds(), *expected, 0.05);
    // A tone, not silence.
    int loudest = 0;
    // Widened to int before the absolute value, since -32768 has no positive counterpart in 16
    // bits.
    for (const std::int16_t s : movie->sound()->samples) loudest = std::max(loudest, std::abs(int{s}));
    EXPECT_GT(loudest, 1000);
}

TEST_F(Movies, WithoutAacTheMoviePlaysSilently) {
    testing::internal::CaptureStderr();
    auto movie = zvk_video::open(path("silent.mp4"), 320, 180, true);
    // Fetched before the assertion on the movie, which may leave the test: the capture would
    // otherwise stay on for the tests that follow. The missing track is reported here and is not
    // an error of open().
    EXPECT_EQ(testing::internal::GetCapturedStderr(), path("silent.mp4").string() + ": sound: no AAC track\n");
    ASSERT_TRUE(movie) << movie.error();
    EXPECT_FALSE(movie->sound());
    EXPECT_EQ(movie->seconds(), 0);
    EXPECT_EQ(play(*movie, mp4::picture_times(path("silent.mp4"))).size(), 48u);
}

TEST_F(Movies, OpenErrorsNameTheFileAndTheReason) {
    zvk_testing::TempDir dir;
    const auto text = dir.write("text.mp4", "this is no movie\n");
    // A parameter set's length past the record, in place.
    auto long_set = bytes("f.mp4");
    const auto avcc = mp4::find_box(long_set, "avcC");
    ASSERT_TRUE(avcc);
    // The avcC record has five fixed bytes and a count before the first parameter set's 16-bit
    // length, so bytes 6 and 7 are that length. 0xffff claims 65535 bytes, far more than the
    // record holds.
    long_set[avcc->offset + 6] = 0xff;
    long_set[avcc->offset + 7] = 0xff;
    // A record of 5 bytes: the box shrinks and a free box takes the rest.
    auto short_record = bytes("f.mp4");
    const std::size_t rest = avcc->size - 5;
    // A free box needs 8 bytes for its own header, so the cut must leave at least that much.
    ASSERT_GE(rest, 8u);
    // The offset points past the 8-byte box header, which puts the low byte of the big-endian size
    // 5 bytes before it. 13 is the header plus 5 bytes of record. The free box takes exactly the
    // rest, so the enclosing boxes' sizes and the positions of the media data stay true. Both
    // sizes are written as a single byte and must be below 256.
    short_record[avcc->offset - 5] = 13;
    const std::uint8_t free_box[8] = {0, 0, 0, static_cast<std::uint8_t>(rest), 'f', 'r', 'e', 'e'};
    std::copy(std::begin(free_box), std::end(free_box), short_record.begin() + avcc->offset + 5);

    // The sample entry's width or height 0, the demuxer's "unknown".
    const auto entry = mp4::find_box(bytes("f.mp4"), "avc1");
    ASSERT_TRUE(entry);
    auto no_width = bytes("f.mp4");
    // In a visual sample entry the 16-bit width follows 24 bytes of other fields, and the height
    // comes right after it.
    no_width[entry->offset + 24] = no_width[entry->offset + 25] = 0;
    auto no_height = bytes("f.mp4");
    no_height[entry->offset + 26] = no_height[entry->offset + 27] = 0;

    const struct {
        std::filesystem::path path;
        std::string reason;
    } cases[] = {
        {text, "Invalid data found when processing input"},
        {dir.path() / "missing.mp4", "No such file or directory"},
        {path("mpeg4.mp4"), "no H.264 track"},
        {dir.write("long_set.mp4", long_set), "bad avcC"},
        {dir.write("short_record.mp4", short_record), "bad avcC"},
        {dir.write("no_width.mp4", no_width), "no width"},
        {dir.write("no_height.mp4", no_height), "no height"},
    };
    for (const auto& c : cases) {
        auto movie = zvk_video::open(c.path, 640, 360, true);
        ASSERT_FALSE(movie) << c.path;
        // The whole text is compared, so the path and the decoder's name in front of the reason
        // are part of what callers can rely on.
        EXPECT_EQ(movie.error(), c.path.string() + ": OpenH264: " + c.reason);
    }
}

TEST_F(Movies, APictureOfAnotherSizeEndsTheThread) {
    auto handover = zvk_video::openh264::prepare(path("f.mp4").string(), 1920, 1080);
    ASSERT_TRUE(handover) << handover.error();
    // The handover now promises half the size the stream really has, which stands in for a stream
    // whose pictures don't match its track.
    handover->width = 160;
    handover->height = 90;
    auto [sender, receiver] = zvk_core::channel<zvk_video::Message>(zvk_video::picture_queue);
    // Called on the test's own thread, so everything it sends is in the queue when it returns. The
    // sender is moved in and gone by then, which is what lets the last line see the channel
    // closed.
    zvk_video::openh264::pictures(*handover, std::move(sender));
    auto message = receiver.try_receive();
    ASSERT_TRUE(message);
    ASSERT_TRUE(std::holds_alternative<std::string>(*message)) << "no picture of another size goes out";
    EXPECT_EQ(std::get<std::string>(*message), path("f.mp4").string() + ": picture 320x180 is not the track's 160x90");
    // Closed, not merely empty: the error was the last message and no picture followed it.
    EXPECT_EQ(receiver.try_receive().error(), zvk_core::TryReceiveError::Closed);
}

}  // namespace
