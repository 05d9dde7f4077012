#include "zvk_audio/music.hpp"

#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "testing/audio_tree.hpp"
#include "testing/mpf_writer.hpp"
#include "testing/run_command.hpp"
#include "testing/sound_data_writer.hpp"
#include "testing/temp_dir.hpp"

namespace {

using zvk_assets::vfs::Vfs;
using zvk_audio::SharedMixer;
using zvk_audio::music::MusicPlayer;
using zvk_audio::music::Score;
using zvk_audio::music::Sound;
namespace wp = zvk_testing::mpf;
namespace wd = zvk_testing::sound_data;

constexpr std::size_t kFrames = zvk_testing::audio_tree::kSegmentFrames;

const zvk_audio::mixer::Params kParams{1.0f, 0.0f, 1.0f, zvk_audio::mixer::Bus::Music, false};

// The shared Audio/ tree plus a score "KH" of `segments` tones over the
// graph that `shape` makes of a chain of them.
struct Music {
    zvk_testing::TempDir dir;
    std::optional<Vfs> vfs;

    explicit Music(std::size_t segments = 5, const std::function<void(wp::Music&)>& shape = {}) {
        for (const auto& f : zvk_testing::audio_tree::write_audio_tree()) dir.write(f.path, f.bytes);
        std::vector<std::vector<std::uint8_t>> streams;
        for (std::size_t i = 0; i < segments; ++i) streams.push_back(wd::tone(200 + 50.0 * i, kFrames));
        const auto data = wd::write_mus(streams);
        auto music = wp::chain(data.offsets);
        if (shape) shape(music);
        dir.write("Audio/Music/KH/ZVK_KH.mpf", wp::write_mpf(music).bytes);
        dir.write("Audio/Music/zvkkh.mus", data.bytes);
        vfs = Vfs::open(dir.path()).value();
    }
    Score score(std::string_view key = "KH") const { return Score::load(*vfs, key).value(); }
};

// Renders `frames` frames and gives back the left channel as 16-bit samples.
std::vector<std::int16_t> render(SharedMixer& mixer, std::size_t frames) {
    std::vector<float> buffer(2 * frames);
    mixer.render(buffer);
    std::vector<std::int16_t> out;
    for (std::size_t i = 0; i < frames; ++i) out.push_back(static_cast<std::int16_t>(std::lround(buffer[2 * i] * 32768.0f)));
    return out;
}

// Plays on, one update per 512 frames, for `frames` frames.
std::vector<std::int16_t> play(MusicPlayer& player, SharedMixer& mixer, std::size_t frames) {
    std::vector<std::int16_t> out;
    while (out.size() < frames) {
        EXPECT_TRUE(player.update(mixer));
        const auto part = render(mixer, std::min<std::size_t>(512, frames - out.size()));
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

std::vector<std::int16_t> joined(Score& score, std::initializer_list<std::uint16_t> segments) {
    std::vector<std::int16_t> out;
    for (auto n : segments) {
        const auto s = score.segment(n).value();
        out.insert(out.end(), s->samples.begin(), s->samples.end());
    }
    return out;
}

Sound current(SharedMixer& mixer, zvk_audio::mixer::VoiceId id) {
    auto m = mixer.lock();
    for (const auto& v : m->voices())
        if (v.id == id) return v.current;
    return nullptr;
}

TEST(Score, LoadsByKeyInAnyCase) {
    const Music music;
    for (const char* key : {"intl", "INTL", "Intl"}) {
        auto score = Score::load(*music.vfs, key);
        ASSERT_TRUE(score) << score.error().text();
        EXPECT_EQ(score->name, "Intl");
        EXPECT_EQ(score->data_path, "Audio/Music/ZVKINT.mus");
        EXPECT_EQ(score->music.nodes.size(), 3u);
    }
    EXPECT_EQ(Score::load(*music.vfs, "xx").error().text(), "not found: score xx");
    EXPECT_EQ(Score::load(*music.vfs, "br").error().kind, zvk_audio::Error::Kind::Vfs);

    auto score = music.score("intl");
    EXPECT_EQ(score.segment(0).error().text(), "not found: segment 0 of score Intl");
    EXPECT_EQ(score.segment(4).error().text(), "not found: segment 4 of score Intl");
    const auto third = score.segment(3).value();
    EXPECT_EQ(third->frames(), kFrames);
    EXPECT_EQ(score.segment(3).value(), third);
}

// A three-node chain plays gaplessly: the mix is its segments back to back,
// then the voice ends and the player goes idle.
TEST(MusicPlayer, AChainPlaysItsSegmentsBackToBack) {
    const Music music(3);
    MusicPlayer player(music.score(), kParams);
    SharedMixer mixer(22050);
    ASSERT_TRUE(player.start(mixer, 0));
    const auto out = play(player, mixer, 3 * kFrames + 600);
    auto score = music.score();
    auto want = joined(score, {1, 2, 3});
    want.resize(out.size(), 0);
    EXPECT_EQ(out, want);
    ASSERT_TRUE(player.update(mixer));
    EXPECT_FALSE(player.voice());
    EXPECT_FALSE(player.next());

    // The mix as a WAV file to listen to, beside the test program.
    zvk_formats::ovra_audio::Pcm pcm{{out.begin(), out.begin() + 3 * kFrames}, 1, 22050};
    const auto path = std::filesystem::current_path() / "music_chain.wav";
    const auto wav = pcm.to_wav();
    zvk_testing::TempDir tmp;
    const auto written = tmp.write("music_chain.wav", wav);
    std::filesystem::copy_file(written, path, std::filesystem::copy_options::overwrite_existing);
    const auto r = zvk_testing::run_command("soxi -s '" + path.string() + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(std::stoul(r.output), 3 * kFrames);
}

TEST(MusicPlayer, BranchChoiceAndRouting) {
    // Node 0 routes by the branch codes; nodes 1..3 play segments 1..3 and end.
    const auto routed = [](std::vector<std::uint16_t> codes) {
        return [codes](wp::Music& m) {
            m.nodes.resize(4);
            for (std::size_t i = 0; i < m.nodes.size(); ++i) m.nodes[i] = {static_cast<std::uint16_t>(i), {}, {}, {}};
            m.nodes[0].segment = 0xFFFF;
            for (std::size_t i = 0; i < codes.size(); ++i)
                m.nodes[0].branches.push_back({codes[i], static_cast<std::uint16_t>(i + 1)});
        };
    };
    const struct {
        std::vector<std::uint16_t> codes;
        std::uint16_t segment;
    } cases[] = {{{0x0500, 0x7F00, 0x0300}, 2}, {{0x0500, 0x0300}, 1}, {{0x7F12}, 1}};
    for (const auto& c : cases) {
        const Music music(3, routed(c.codes));
        MusicPlayer player(music.score(), kParams);
        SharedMixer mixer(22050);
        ASSERT_TRUE(player.start(mixer, 0));
        ASSERT_TRUE(player.voice());
        auto score = music.score();
        EXPECT_EQ(current(mixer, *player.voice())->samples, score.segment(c.segment).value()->samples);
        EXPECT_FALSE(player.next());
    }

    // Routing cycles: a node to itself, and two nodes to each other.
    for (const auto& loop : std::vector<std::vector<std::uint16_t>>{{0}, {1, 0}}) {
        const Music music(2, [&](wp::Music& m) {
            for (std::size_t i = 0; i < loop.size(); ++i) m.nodes[i] = {0, {{0, loop[i]}}, {}, {}};
        });
        MusicPlayer player(music.score(), kParams);
        SharedMixer mixer(22050);
        ASSERT_TRUE(player.start(mixer, 0));
        EXPECT_FALSE(player.voice());
        EXPECT_FALSE(player.next());
    }
}

// Node 4 plays segment 5; event 0 jumps to it when the playing segment
// ends, event 1 at once, event 2 has no jump, event 3 jumps to a node that
// does not exist.
void with_events(wp::Music& m) {
    m.nodes[3].branches = {{0, 0}};
    m.nodes[4].branches = {};
    m.events = {{{wp::jump(4)}, {}, {}},
                {{wp::jump(1), wp::immediate(), wp::jump(4)}, {}, {}},
                {{wp::Item{4, 0, 0}}, {}, {}},
                {{wp::jump(9)}, {}, {}},
                {{}, {}, {}}};
}

TEST(MusicPlayer, AWaitingJumpFollowsThePlayingSegment) {
    const Music music(5, with_events);
    MusicPlayer player(music.score(), kParams);
    SharedMixer mixer(22050);
    ASSERT_TRUE(player.start(mixer, 0));
    auto out = play(player, mixer, 1000);
    const auto voice = player.voice();
    ASSERT_TRUE(player.post(mixer, 0));
    EXPECT_EQ(player.voice(), voice);
    const auto rest = play(player, mixer, 2 * kFrames);
    out.insert(out.end(), rest.begin(), rest.end());
    auto score = music.score();
    auto want = joined(score, {1, 5});
    want.resize(out.size(), 0);
    EXPECT_EQ(out, want);
    EXPECT_FALSE(player.voice());
}

TEST(MusicPlayer, ImmediateEventsAndEventsWithoutAJump) {
    const Music music(5, with_events);
    SharedMixer mixer(22050);
    auto score = music.score();
    MusicPlayer player(music.score(), kParams);
    ASSERT_TRUE(player.start(mixer, 0));
    const auto first = *player.voice();
    ASSERT_TRUE(player.post(mixer, 1));  // the last jump item counts
    ASSERT_TRUE(player.voice());
    EXPECT_NE(*player.voice(), first);
    EXPECT_FALSE(mixer.lock()->is_playing(first));
    EXPECT_EQ(current(mixer, *player.voice())->samples, score.segment(5).value()->samples);

    const auto playing = *player.voice();
    ASSERT_TRUE(player.post(mixer, 9));  // out of range: nothing
    ASSERT_TRUE(player.post(mixer, 4));  // no items: nothing
    EXPECT_EQ(player.voice(), playing);
    ASSERT_TRUE(player.post(mixer, 2));  // no jump item: the music stops
    EXPECT_FALSE(player.voice());
    EXPECT_FALSE(mixer.lock()->is_playing(playing));
    ASSERT_TRUE(player.start(mixer, 0));
    ASSERT_TRUE(player.post(mixer, 3));  // a jump to no node stops it too
    EXPECT_FALSE(player.voice());

    EXPECT_EQ(player.play_event(mixer, 2).error().text(), "not found: event 2 of KH");
    EXPECT_EQ(player.play_event(mixer, 3).error().text(), "not found: event 3 of KH");
    ASSERT_TRUE(player.play_event(mixer, 0));
    EXPECT_EQ(current(mixer, *player.voice())->samples, score.segment(5).value()->samples);

    MusicPlayer intl(music.score("Intl"), kParams);
    EXPECT_EQ(intl.play_event(mixer, 9).error().text(), "not found: event 9 of Intl");
}

// The playing segment ended before the post (no update ran): the jump is
// not lost, a new voice plays the target.
TEST(MusicPlayer, AJumpPostedAfterTheVoiceEndedStillPlays) {
    const Music music(5, with_events);
    SharedMixer mixer(22050);
    MusicPlayer player(music.score(), kParams);
    ASSERT_TRUE(player.start(mixer, 0));
    render(mixer, 2 * kFrames + 10);
    ASSERT_FALSE(mixer.lock()->is_playing(*player.voice()));
    ASSERT_TRUE(player.post(mixer, 0));
    ASSERT_TRUE(player.voice());
    auto score = music.score();
    const auto out = play(player, mixer, kFrames);
    EXPECT_EQ(out, joined(score, {5}));
}

// No update for longer than the playing and the queued segment: the voice
// ends, and the next update goes on with the next segment.
TEST(MusicPlayer, MusicResumesAfterAStall) {
    const Music music;
    SharedMixer mixer(22050);
    MusicPlayer player(music.score("Intl"), kParams);
    ASSERT_TRUE(player.start(mixer, 0));  // segment 1 plays, 2 is queued, node 2 is next
    render(mixer, 3 * kFrames);
    ASSERT_TRUE(player.update(mixer));
    ASSERT_TRUE(player.voice());
    auto score = music.score("Intl");
    const auto out = play(player, mixer, 2 * kFrames);
    EXPECT_EQ(out, joined(score, {3, 1}));
}

// A waiting jump whose target fails to decode still drops the queued segment.
TEST(MusicPlayer, AFailedJumpTargetStillEmptiesTheQueue) {
    const Music music(5, [](wp::Music& m) {
        with_events(m);
        m.tracks[0][4].stored = 0x02000000;  // 4 GiB into the data: past its end
    });
    SharedMixer mixer(22050);
    MusicPlayer player(music.score(), kParams);
    ASSERT_TRUE(player.start(mixer, 0));
    const auto posted = player.post(mixer, 0);
    ASSERT_FALSE(posted);
    EXPECT_EQ(posted.error().text().rfind("Audio/Music/zvkkh.mus at 0x100000000: ", 0), 0u) << posted.error().text();
    auto m = mixer.lock();
    ASSERT_EQ(m->voices().size(), 1u);
    EXPECT_TRUE(m->voices()[0].queue.empty());
}

}  // namespace
