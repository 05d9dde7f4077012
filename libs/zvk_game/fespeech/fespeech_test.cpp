/*
 * Checks the speech posts on two levels. The plain tests run on an engine without events or banks
 * and look at the masks, the deferred queue and the log text. The data tests open real game files
 * to check when a deferred post is released, what the audio layer posts for challenge lines, and
 * how loading fails without banks.
 */
#include "zvk_game/fespeech/fespeech.hpp"

#include <gtest/gtest.h>

#include "testing/game_data/suite.hpp"
#include "testing/scoped_env.hpp"
#include "zvk_game/audio/audio.hpp"

namespace {

namespace fs = zvk_game::fespeech;
using zvk_game::commentary::Post;

TEST(FeSpeech, ResultsBriefingsAndFlowEventsPostTheirMasks) {
    // With no events and no banks there is nothing to speak, yet post still records its values,
    // which is what the table compares.
    fs::FeSpeech s = fs::FeSpeech::create({}, {}, 0);
    struct Case {
        std::function<void()> call;
        Post want;
    };
    // The rows cover the table edges as well: i 4 and i 13 lie one past their tables, n 9 has no
    // row, and a 42 with b 17 must give event 10 while a 3 gives 15.
    const std::vector<Case> cases = {
        {[&] { s.results(30, 0, 2); }, {12, {32, 0}}},
        {[&] { s.results(2, 16, 1); }, {12, {8, 0x80000}}},
        {[&] { s.results(7, 17, 4); }, {12, {0, 0xFFFFFFFF}}},
        {[&] { s.results(4, 3, 0); }, {12, {1, 4}}},
        {[&] { s.briefing(3, 4); }, {11, {0x800, 0x200, 1}}},
        {[&] { s.briefing(0, 9); }, {11, {0, 1, 1}}},
        {[&] { s.frontend(42, 17, 0); }, {10, {0x200, 0x10000000}}},
        {[&] { s.frontend(3, 17, 0); }, {15, {4, 0x10000000, 2}}},
        {[&] { s.frontend(31, 6, 13); }, {9, {0xFFFFFFFF, 0}}},
        {[&] { s.frontend(34, 10, 0); }, {10, {2, 32u << 10}}},
        {[&] { s.frontend(0, 7, 12); }, {9, {0, 0x40000}}},
    };
    for (const Case& c : cases) {
        c.call();
        EXPECT_EQ(s.last_posted(), c.want) << c.want.id;
    }
    EXPECT_TRUE(s.pending().empty());
    s.briefing(2, 3);
    EXPECT_EQ(s.last_posted(), (Post{11, {0x10, 8, 1}}));
    ASSERT_EQ(s.pending().size(), 1u);
    EXPECT_EQ(s.pending().front(), (Post{11, {1, 128, 0xFFFFFFFF}}));
    const auto before = s.last_posted();
    // A value of 6 is out of range and must leave the last post as it was.
    s.briefing(6, 1);
    EXPECT_EQ(s.last_posted(), before);
}

TEST(FeSpeech, PostsAreLoggedInHexadecimal) {
    zvk_testing::ScopedEnv env;
    // Must be set before create, which reads the variable once.
    env.set("ZVK_AUDIO_LOG", "1");
    fs::FeSpeech s = fs::FeSpeech::create({}, {}, 0);
    testing::internal::CaptureStderr();
    // Just one line is expected, since the deferred half is queued and not yet posted.
    s.briefing(2, 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "front-end speech: event 11 [0x10, 0x8, 0x1]\n");
}

class FeSpeechData : public zvk_testing::game_data::Suite {};

// The deferred briefing line waits while a line is being spoken.
TEST_F(FeSpeechData, DeferredPostsWaitForTheSpeaker) {
    auto vfs = zvk_assets::vfs::Vfs::open(data_dir->path());
    ASSERT_TRUE(vfs);
    auto library = zvk_audio::library::Library::open(*vfs);
    ASSERT_TRUE(library);
    auto s = fs::FeSpeech::load(*vfs, *library, 0);
    ASSERT_TRUE(s);
    zvk_audio::SharedMixer mixer(22050);
    s->briefing(2, 3);
    s->update(*library, *vfs, mixer, 1.0f);
    ASSERT_EQ(mixer.lock()->voices().size(), 1u);
    // The first line is still playing, so this update returns before it reaches the queue.
    s->update(*library, *vfs, mixer, 1.0f);
    EXPECT_EQ(s->pending().size(), 1u);
    std::vector<float> buffer(2 * 22050);
    // The limit of 20 passes keeps a voice that does not end from hanging the test; the assertion
    // below reports it instead.
    for (int i = 0; i < 20 && !mixer.lock()->voices().empty(); ++i) mixer.lock()->render(buffer);
    ASSERT_TRUE(mixer.lock()->voices().empty());
    s->update(*library, *vfs, mixer, 1.0f);
    EXPECT_TRUE(s->pending().empty());
    EXPECT_EQ(s->last_posted(), (Post{11, {1, 128, 0xFFFFFFFF}}));
}

TEST_F(FeSpeechData, ChallengeLinesAndMissingBanks) {
    auto vfs = zvk_assets::vfs::Vfs::open(data_dir->path());
    ASSERT_TRUE(vfs);
    auto a = zvk_game::audio::Audio::with(*vfs, zvk_audio::output::Output::offline(44100));
    a.challenge_speech(42, 0);
    ASSERT_NE(a.fe_speech(), nullptr);
    EXPECT_EQ(a.fe_speech()->last_posted(), (Post{11, {0x200, 0xFFFFFFFF, 0xFFFFFFFF}}));
    a.challenge_speech(3, 2);
    EXPECT_EQ(a.fe_speech()->last_posted(), (Post{11, {4, 2, 32}}));
    a.challenge_speech(31, 12);
    // 31 has no bit of its own in flow_mask, so the first mask is all ones.
    EXPECT_EQ(a.fe_speech()->last_posted(), (Post{11, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}}));

    const auto copy = path("data");
    // Works on a copy because the bank headers are deleted next; the event file stays, so the
    // printed message shows that the banks were the cause.
    std::filesystem::copy(data_dir->path(), copy, std::filesystem::copy_options::recursive);
    std::filesystem::remove_all(copy / "Audio/English/hdr/Chal");
    auto bare = zvk_assets::vfs::Vfs::open(copy);
    ASSERT_TRUE(bare);
    auto library = zvk_audio::library::Library::open(*bare);
    ASSERT_TRUE(library);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(fs::FeSpeech::load(*bare, *library, 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "front-end speech: no banks\n");
}

}  // namespace
