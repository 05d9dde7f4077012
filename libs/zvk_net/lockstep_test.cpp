/*
 * Drives a `Lockstep` by hand-made messages, with no network. The helpers build a peer's frames
 * and checksums from the tick number, so an expected value can be worked out from the tick alone.
 * The tests cover the delay, what `receive` takes or ignores, the checksum comparison, what
 * `outgoing` offers, and the bounds on what is stored.
 */
#include "zvk_net/lockstep.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zvk_net::lockstep {
namespace {

constexpr std::size_t len = 4;

// The + 1 sets tick 0 apart from the zero frames of the delay. The byte wraps, so tick 255 gives
// zeros again.
Frame frame(std::uint32_t tick) { return Frame(len, static_cast<std::uint8_t>(tick + 1)); }

// The peer's frames for ticks first .. first + count − 1.
wire::Frames peer_frames(std::uint32_t first, std::uint32_t count, std::uint32_t ack = 0) {
    wire::Frames m;
    m.first = first;
    m.frame_len = len;
    for (std::uint32_t t = first; t < first + count; ++t) {
        const Frame f = frame(t);
        m.frames.insert(m.frames.end(), f.begin(), f.end());
    }
    m.ack = ack;
    return m;
}

// The frame length must be set, or `receive` would ignore the whole message. With no frames and an
// ack of 0, only the checksum has an effect.
wire::Frames peer_checksum(std::uint32_t tick, std::uint64_t checksum) {
    wire::Frames m;
    m.frame_len = len;
    m.checksum = wire::TickChecksum{tick, checksum};
    return m;
}

// A lockstep that has run `ticks` ticks with checksum = tick × 10.
Lockstep ran(std::uint32_t ticks) {
    // The peer's frames arrive in one message before anything is run, so `ticks` must not exceed
    // `max_lead`.
    Lockstep l = Lockstep::create(len, 0);
    l.receive(peer_frames(0, ticks));
    for (std::uint32_t t = 0; t < ticks; ++t) {
        l.push_input(frame(t));
        l.advance(std::uint64_t{t} * 10);
    }
    return l;
}

// Also checks each frame's bytes against its tick, so it suits only runs without delay frames.
std::vector<std::uint32_t> remote_ticks(const Lockstep& l) {
    std::vector<std::uint32_t> out;
    for (std::uint64_t t = l.remote().first; t < l.remote_end(); ++t) {
        EXPECT_EQ(*l.remote_frame(t), frame(static_cast<std::uint32_t>(t)));
        out.push_back(static_cast<std::uint32_t>(t));
    }
    return out;
}

TEST(Lockstep, DelayStartsBothRunsWithZeroFrames) {
    Lockstep l = Lockstep::create(len, 3);
    for (std::uint32_t t = 0; t < 3; ++t) {
        EXPECT_EQ(*l.local_frame(t), Frame(len, 0));
        EXPECT_EQ(*l.remote_frame(t), Frame(len, 0));
    }
    EXPECT_EQ(l.local_frame(3), nullptr);
    EXPECT_EQ(l.push_input(frame(3)), 3u);
    EXPECT_EQ(l.push_input(frame(4)), 4u);
    EXPECT_EQ(Lockstep::create(len, 0).local_end(), 0u);
}

TEST(LockstepDeathTest, AFrameOfAnotherLengthIsTheCallersFault) {
    Lockstep l = Lockstep::create(len, 0);
    // The abort happens in a child process, and the text is matched against what that process
    // wrote to stderr.
    EXPECT_DEATH(l.push_input(Frame(len + 1)), "a frame of the session's length");
}

TEST(Lockstep, ReceiveCases) {
    struct Case {
        std::string name;
        std::function<void(Lockstep&)> act;
        std::function<void(const Lockstep&)> check;
    };
    // Each case acts on a fresh lockstep with no delay and nothing run.
    const std::vector<Case> cases = {
        {"another frame length changes nothing, ack and checksum included",
         [](Lockstep& l) {
             for (int t = 0; t < 5; ++t) l.push_input(frame(t));
             wire::Frames m = peer_frames(0, 3, 4);
             // Apart from the length the message is acceptable: frames 0 to 2, an ack of 4 out of
             // 5 pushed, and a checksum. What stays unchanged is therefore due to the length.
             m.frame_len = len + 1;
             m.checksum = wire::TickChecksum{0, 1};
             l.receive(m);
         },
         [](const Lockstep& l) {
             EXPECT_TRUE(remote_ticks(l).empty());
             EXPECT_EQ(l.acked(), 0u);
             EXPECT_TRUE(l.theirs().empty());
         }},
        {"frames 5 to 9 when 7 is expected: 7 to 9 appended",
         [](Lockstep& l) {
             l.receive(peer_frames(0, 7));
             // Ticks 5 and 6 are skipped as known, and 7 is then the expected one.
             l.receive(peer_frames(5, 5));
         },
         [](const Lockstep& l) { EXPECT_EQ(remote_ticks(l), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9})); }},
        {"frames 9 to 12 when 7 is expected: nothing appended",
         [](Lockstep& l) {
             l.receive(peer_frames(0, 7));
             // Tick 9 leaves a gap after 7, which ends the loop at once.
             l.receive(peer_frames(9, 4));
         },
         [](const Lockstep& l) { EXPECT_EQ(l.remote_end(), 7u); }},
        {"an ack beyond what this side produced is ignored",
         [](Lockstep& l) {
             for (int t = 0; t < 8; ++t) l.push_input(frame(t));
             // Eight frames were pushed, so the end is 8 and an ack of 10 is refused.
             l.receive(peer_frames(0, 0, 10));
         },
         [](const Lockstep& l) { EXPECT_EQ(l.acked(), 0u); }},
        {"an older ack is ignored",
         [](Lockstep& l) {
             for (int t = 0; t < 8; ++t) l.push_input(frame(t));
             l.receive(peer_frames(0, 0, 6));
             l.receive(peer_frames(0, 0, 4));
         },
         [](const Lockstep& l) {
             EXPECT_EQ(l.acked(), 6u);
             EXPECT_EQ(l.outgoing(100).first, 6u);
         }},
        {"an ack up to the end is taken; frames stay until run",
         [](Lockstep& l) {
             for (int t = 0; t < 8; ++t) l.push_input(frame(t));
             // Ack 8 equals the end and is valid. Nothing has run, so the trim stops at min(8, 0)
             // = 0.
             l.receive(peer_frames(0, 8, 8));
         },
         [](const Lockstep& l) {
             EXPECT_EQ(l.acked(), 8u);
             EXPECT_NE(l.local_frame(0), nullptr);
             EXPECT_TRUE(l.outgoing(100).second.empty());
         }},
        {"a pair received twice is stored once",
         [](Lockstep& l) {
             // Tick 5 has not been run, so the pair is kept waiting and can be counted.
             l.receive(peer_checksum(5, 50));
             l.receive(peer_checksum(5, 50));
         },
         [](const Lockstep& l) { EXPECT_EQ(l.theirs().size(), 1u); }},
        {"the same frames received twice are stored once",
         [](Lockstep& l) {
             l.receive(peer_frames(0, 4));
             l.receive(peer_frames(0, 4));
         },
         [](const Lockstep& l) { EXPECT_EQ(remote_ticks(l).size(), 4u); }},
        {"frames 1,024 ticks ahead of ran are not taken",
         [](Lockstep& l) {
             l.receive(peer_frames(0, 255));
             // The block starting at 1020 gives only ticks 1020 to 1023. Later blocks start beyond
             // the expected tick 1024 and add nothing.
             for (std::uint32_t first = 255; first < 2000; first += 255) l.receive(peer_frames(first, 255));
         },
         [](const Lockstep& l) { EXPECT_EQ(l.remote_end(), 1024u); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lockstep l = Lockstep::create(len, 0);
        c.act(l);
        c.check(l);
    }
}

TEST(Lockstep, OutOfStepKeepsTheEarliestMismatch) {
    Lockstep l = ran(20);
    // This side's checksum for tick 10 is 100, so 999 is a mismatch.
    l.receive(peer_checksum(10, 999));
    EXPECT_EQ(l.out_of_step(), 10u);
    l.receive(peer_checksum(15, 999));
    EXPECT_EQ(l.out_of_step(), 10u);
    l.receive(peer_checksum(8, 999));
    EXPECT_EQ(l.out_of_step(), 8u);
    l.receive(peer_checksum(9, 90));  // agrees
    EXPECT_EQ(l.out_of_step(), 8u);
    EXPECT_TRUE(l.theirs().empty());
}

TEST(Lockstep, PairsWaitForTheirTickAndOldOnesAreDropped) {
    Lockstep l = ran(300);
    // Ticks 0 to 59 have left the last 240 of ours.
    ASSERT_EQ(l.ours().size(), checksum_window);
    ASSERT_EQ(l.ours().front().tick, 60u);
    // Tick 59 was run, but its own checksum is gone: the pair is dropped and no mismatch is
    // reported.
    l.receive(peer_checksum(59, 1));
    EXPECT_EQ(l.out_of_step(), std::nullopt);
    EXPECT_TRUE(l.theirs().empty());

    // A pair for a tick not yet run waits, and is compared once it is run.
    l.receive(peer_checksum(300, 1));
    EXPECT_EQ(l.theirs().size(), 1u);
    l.receive(peer_frames(300, 1));
    l.push_input(frame(300));
    // This side's 3000 meets the waiting 1, and `advance` itself finds the mismatch.
    l.advance(3000);
    EXPECT_EQ(l.out_of_step(), 300u);
    EXPECT_TRUE(l.theirs().empty());
}

TEST(Lockstep, TheirsHoldsAtMost240) {
    Lockstep l = Lockstep::create(len, 0);
    for (std::uint32_t t = 0; t < 1000; ++t) l.receive(peer_checksum(t, t));
    EXPECT_EQ(l.theirs().size(), checksum_window);
    // 1000 − 240 = 760 is the oldest tick left.
    EXPECT_EQ(l.theirs().front().tick, 1000 - checksum_window);
}

TEST(Lockstep, OutgoingFromTheAckOrTheFront) {
    Lockstep l = Lockstep::create(len, 2);
    // Ticks 0 and 1 are the delay's zeros, so these pushes fill ticks 2 to 9 and the end is 10.
    for (std::uint32_t t = 2; t < 10; ++t) l.push_input(frame(t));
    auto [first0, bytes0] = l.outgoing(0);
    EXPECT_EQ(first0, 0u);
    EXPECT_TRUE(bytes0.empty());

    l.receive(peer_frames(0, 0, 4));
    auto [first, bytes] = l.outgoing(3);
    EXPECT_EQ(first, 4u);
    ASSERT_EQ(bytes.size(), 3 * len);
    EXPECT_EQ(Frame(bytes.begin(), bytes.begin() + len), frame(4));

    // Running trims what the peer holds; the run then starts past it.
    l.receive(peer_frames(0, 6));
    for (int i = 0; i < 6; ++i) l.advance(0);
    // min(ack 4, 6 run) = 4, while the peer's run has lost the six ticks played.
    EXPECT_EQ(l.local().first, 4u);
    EXPECT_EQ(l.remote().first, 6u);
    EXPECT_EQ(l.outgoing(100).first, 4u);
    // Ticks 4 to 9 are still unacknowledged, which makes six frames.
    EXPECT_EQ(l.outgoing(100).second.size(), 6 * len);
}

TEST(Lockstep, APeerFarAheadCannotGrowRemote) {
    Lockstep l = Lockstep::create(36, 3);
    std::uint64_t most_ahead = 0;
    wire::Frames m;
    m.frame_len = 36;
    // 31 frames of 36 bytes. The content is irrelevant here, so the same message is reused with a
    // new first tick.
    m.frames.assign(31 * 36, 9);
    for (std::uint32_t first = 0; first < 100000; first += 31) {
        m.first = first;
        l.receive(m);
        most_ahead = std::max(most_ahead, l.remote_end() - l.ran());
    }
    // Ticks 0 to 1,023 at most: none at ran + 1,024 or beyond.
    EXPECT_EQ(most_ahead, 1024u);
    EXPECT_LE(l.remote().frames.size(), 1024u);
    // Once this side runs, the frames it lacked are taken again.
    for (int i = 0; i < 10; ++i) l.advance(0);
    // With 10 ticks run the limit is 1034, so of ticks 1024 to 1054 the first ten are taken.
    m.first = 1024;
    l.receive(m);
    EXPECT_EQ(l.remote_end(), 1024u + 10);
}

}  // namespace
}  // namespace zvk_net::lockstep
