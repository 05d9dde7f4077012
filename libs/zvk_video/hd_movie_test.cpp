/*
 * Drives HdMovie with workers that send made-up messages instead of decoding a file. Most tests
 * get their movie from `movie_of`, which returns only when the worker has queued everything and
 * closed its end, so the results do not hang on thread timing. One test calls `start` itself to
 * leave its worker blocked on a full channel.
 */
#include "zvk_video/hd_movie.hpp"

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using zvk_video::HdMovie;
using zvk_video::Message;
using zvk_video::Picture;
using Sender = zvk_core::Sender<Message>;

// A single pixel whose four bytes hold the time in 24ths of a second, so that bytes tell pictures
// apart too: 0.5 gives four bytes of 12.
Picture at(double time) { return Picture{std::vector<std::uint8_t>(4, static_cast<std::uint8_t>(time * 24)), time}; }

// A movie whose thread sends `messages` and then ends; returned once every
// message is queued (at most the channel's four), so that the test sees
// them all, and the end, at its first call.
HdMovie movie_of(std::vector<Message> messages, std::shared_ptr<const zvk_formats::ovra_audio::Pcm> sound = {}) {
    // The promise is shared because std::function needs a copyable closure and a promise can only
    // be moved.
    auto sent = std::make_shared<std::promise<void>>();
    auto done = sent->get_future();
    auto movie = HdMovie::start(32, 16, 16, 8, std::move(sound), "OpenH264",
                                [messages = std::move(messages), sent](Sender sender) {
                                    {
                                        // The inner block destroys the sender before the promise
                                        // is set. The parameter itself would live on past
                                        // `set_value`, and the test might find the channel empty
                                        // but still open.
                                        Sender closes_here = std::move(sender);
                                        for (const auto& m : messages) closes_here.send(m);
                                    }
                                    sent->set_value();
                                });
    EXPECT_TRUE(movie) << movie.error();
    done.wait();
    return std::move(*movie);
}

TEST(HdMovieThreads, PictureBeforeItsTimeStaysPending) {
    auto movie = movie_of({at(0.5), at(1.0)});
    EXPECT_FALSE(movie.picture(0.0));
    EXPECT_FALSE(movie.picture(0.49));
    const auto first = movie.picture(0.5);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->time, 0.5);
    EXPECT_EQ(movie.last_time(), 0.5);
    EXPECT_FALSE(movie.picture(0.75)) << "each picture is handed out once";
    EXPECT_EQ(movie.picture(1.0)->time, 1.0);
    // The call at 1.0 already met the closed channel while looking for a newer picture, so this
    // one has nothing left to read.
    EXPECT_FALSE(movie.picture(5.0));
    EXPECT_TRUE(movie.finished());
    EXPECT_EQ(movie.width(), 16u);
    EXPECT_EQ(movie.source_height(), 16u);
    EXPECT_EQ(movie.decoder(), "OpenH264");
}

TEST(HdMovieThreads, AfterAPauseOnlyTheNewestDuePicture) {
    auto movie = movie_of({at(0), at(1 / 24.0), at(2 / 24.0), at(1.5)});
    const auto shown = movie.picture(1.0);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->time, 2 / 24.0);
    EXPECT_EQ(shown->bgra, at(2 / 24.0).bgra);
    EXPECT_FALSE(movie.picture(1.2));
    EXPECT_EQ(movie.picture(1.5)->time, 1.5);
    EXPECT_FALSE(movie.picture(9));
}

TEST(HdMovieThreads, AnErrorIsPrintedOnceAndEndsTheMovie) {
    auto movie = movie_of({at(0), at(0.5), std::string("f.mp4: decoding failed")});
    testing::internal::CaptureStderr();
    // This call reads ahead to 0.5 and stops there, leaving the error queued; the next call hands
    // out 0.5 and meets the error behind it.
    EXPECT_EQ(movie.picture(0)->time, 0);
    EXPECT_EQ(movie.picture(1)->time, 0.5) << "the picture before the error still shows";
    EXPECT_FALSE(movie.picture(2));
    EXPECT_FALSE(movie.picture(3));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "movie: f.mp4: decoding failed\n");
    EXPECT_TRUE(movie.finished());
}

TEST(HdMovieThreads, DroppingTheMovieEndsAThreadWaitingOnAFullChannel) {
    auto ended = std::make_shared<std::promise<int>>();
    auto result = ended->get_future();
    {
        auto movie = HdMovie::start(2, 2, 2, 2, nullptr, "OpenH264", [ended](Sender sender) {
            int sent = 0;
            while (sender.send(at(sent))) ++sent;
            ended->set_value(sent);
        });
        ASSERT_TRUE(movie);
        // Gives the worker time to fill the channel; the check after it shows that the worker has
        // not ended but is held up in a send.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(result.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    }
    // The movie went away with the block above, which must wake the blocked send. The time limit
    // turns a thread that never ends into a failure instead of a hang.
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(result.get(), 4) << "four pictures wait in the channel, the fifth send fails";
}

TEST(HdMovie, SecondsIsTheSoundsLength) {
    auto pcm = std::make_shared<zvk_formats::ovra_audio::Pcm>();
    // 66150 stereo frames at 44100 Hz last 1.5 seconds; the one extra sample is no whole frame and
    // must not count.
    pcm->samples.assign(2 * 66150 + 1, 0);
    pcm->channels = 2;
    pcm->rate = 44100;
    EXPECT_DOUBLE_EQ(movie_of({}, pcm).seconds(), 1.5);
    EXPECT_EQ(movie_of({}).seconds(), 0);
}

}  // namespace
