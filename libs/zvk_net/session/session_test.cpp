/*
 * Drives sessions over real UDP sockets on loopback while time comes from a manual clock, so
 * limits can be checked to the nanosecond without waiting. The first tests use `Plain`, where the
 * test itself writes and reads the peer's datagrams. The later ones use `Match`, where two
 * sessions with toy players talk through a relay that can drop, repeat, delay or cut. A session
 * reads and sends just when it is called, so the order of sending, `poll` and `advance` within a
 * test decides what it measures.
 */
#include "zvk_net/session/session.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testing/manual_clock.hpp"
#include "testing/toy_match.hpp"
#include "testing/udp_relay.hpp"
#include "zvk_net/session/receive.hpp"

namespace zvk_net::session {
namespace {

using namespace std::chrono_literals;
using zvk_testing::ManualClock;
using zvk_testing::UdpRelay;

constexpr std::uint32_t token = 0x5eed;
// At 36 bytes a frame, 1,151 / 36 gives the 31 frames per datagram that the tests below count on.
constexpr std::size_t frame_len = 36;

struct Bound {
    udp::Socket socket;
    udp::Address address;
};

Bound bind_loopback(bool v6 = false) {
    // Port 0 lets the system pick a free port, so tests can run side by side; `local_address` then
    // tells which one it was.
    auto s = udp::Socket::bind(v6 ? udp::Address::loopback_v6(0) : udp::Address::loopback_v4(0));
    EXPECT_TRUE(s) << s.error().message();
    EXPECT_TRUE(s->set_nonblocking(true));
    const udp::Address at = s->local_address().value();
    return {std::move(*s), at};
}

// Binding to ::1 fails on a machine without IPv6, which is how the IPv6 test knows to skip itself.
bool have_ipv6() { return udp::Socket::bind(udp::Address::loopback_v6(0)).has_value(); }

void send(const udp::Socket& from, const udp::Address& to, std::uint32_t value, const wire::Message& m) {
    // A failed assertion here leaves just this helper; the calling test runs on, marked as failed.
    ASSERT_TRUE(from.send_to(wire::encode(value, m), to));
}

// Everything pending on a plain socket, decoded.
std::vector<wire::Message> drain(const udp::Socket& s) {
    std::vector<wire::Message> out;
    std::vector<std::uint8_t> buffer(wire::receive_size);
    // The bound keeps a faulty socket from looping for ever. Reading empties the socket, so a
    // second call returns just what came in between.
    for (int i = 0; i < 100000; ++i) {
        auto got = s.receive_from(buffer);
        if (!got || !*got) break;
        auto d = wire::decode(std::span(buffer).first((*got)->size));
        EXPECT_TRUE(d);
        if (d) out.push_back(d->message);
    }
    return out;
}

// Picks the messages of one type in their order of arrival, so a test can ignore the Frames that
// `poll` sends on its own schedule.
template <class M>
std::vector<M> only(const std::vector<wire::Message>& ms) {
    std::vector<M> out;
    for (const auto& m : ms)
        if (const M* x = std::get_if<M>(&m)) out.push_back(*x);
    return out;
}

// The smallest useful Frames: it reports how far the peer has run and sets no input, checksum or
// echo. Tests add the field they are about.
wire::Frames frames_from_peer(std::uint32_t ran) {
    wire::Frames f;
    f.frame_len = frame_len;
    f.ran = ran;
    return f;
}

// One session on loopback against a plain socket that the test speaks for.
struct Plain {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    Bound peer;
    // Knows the token but has the wrong address, to show that the token alone is not enough.
    Bound stranger;
    std::optional<Session> session;
    udp::Address session_address;

    // Seat 1 without `host` makes a joiner. With a delay of 0 the very first tick already needs an
    // input from both sides.
    explicit Plain(std::uint8_t seat = 1, std::optional<HostStart> host = std::nullopt, bool v6 = false,
                   std::uint32_t delay = 0)
        : peer(bind_loopback(v6)), stranger(bind_loopback(v6)) {
        Bound mine = bind_loopback(v6);
        // The address is copied out before the socket moves into the session, since the test needs
        // it to send to.
        session_address = mine.address;
        session.emplace(Session::create(std::move(mine.socket), peer.address, token, seat,
                                        lockstep::Lockstep::create(frame_len, delay), clock, host));
    }
    void from_peer(const wire::Message& m, std::uint32_t value = token) { send(peer.socket, session_address, value, m); }
    std::vector<wire::Message> sent() { return drain(peer.socket); }
};

TEST(Session, SilenceEndsPlayOnlyPastTenSeconds) {
    Plain p;
    // Exactly ten seconds is still within the limit, as the session compares with "more than"; the
    // single nanosecond added below tips it over.
    p.clock->advance(10s);
    p.session->poll();
    EXPECT_EQ(p.session->silence(), 10s);
    EXPECT_EQ(p.session->end(), std::nullopt);
    p.clock->advance(1ns);
    p.session->poll();
    ASSERT_EQ(p.session->end(), End::lost());
    EXPECT_EQ(p.session->end()->text(), "the connection was lost");
    // Ended: nothing more is sent, not even the goodbye of dropping it.
    (void)p.sent();
    p.session->poll();
    p.session.reset();
    EXPECT_TRUE(p.sent().empty());
}

TEST(Session, TickLengthSlowsASideThatLeads) {
    struct Case {
        const char* name;
        std::uint32_t ours, peers;
        Duration age;
        std::optional<Duration> rtt;  // the host's, from the set-up
        Duration expected;
    };
    // The lead is our tick minus the peer's, aged to now. In "lead 1.5" half a tick has passed, so
    // 2 - 0.5 = 1.5 and the tick grows by 5 %: 1.05 × 41,666,666 rounds to 43,749,999. In the last
    // case half the round trip is one whole tick, so a lead of 3 counts as 2.
    const std::vector<Case> cases = {
        {"lead 1.0", 1, 0, 0ns, std::nullopt, 41'666'666ns},
        {"lead 1.5", 2, 0, 20'833'333ns, std::nullopt, 43'749'999ns},
        {"lead 2", 2, 0, 0ns, std::nullopt, 45'833'333ns},
        {"lead 3", 3, 0, 0ns, std::nullopt, 49'999'999ns},
        {"lead 6 is held at 20 %", 8, 2, 0ns, std::nullopt, 49'999'999ns},
        {"behind is not sped up", 0, 5, 0ns, std::nullopt, 41'666'666ns},
        {"half the round trip counts as age", 3, 0, 0ns, 83'333'332ns, 45'833'333ns},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Just a host's session starts with a round trip, so the case with one takes seat 0. The
        // delay of 2 plays no part in the tick length.
        Plain p(c.rtt ? 0 : 1, c.rtt ? std::optional(HostStart{*c.rtt, 2}) : std::nullopt);
        EXPECT_EQ(p.session->tick_length(), 41'666'666ns);  // nothing heard yet
        for (std::uint32_t t = 0; t < c.ours; ++t) p.session->ran(t);
        p.from_peer(frames_from_peer(c.peers));
        // The report is read before the clock moves, so its age is exactly `c.age`.
        p.session->poll();
        p.clock->advance(c.age);
        EXPECT_EQ(p.session->tick_length(), c.expected);
    }
}

TEST(Session, DelayForRoundTrips) {
    // Each value is half the trip plus 12 ms in ticks rounded up. For 500 ms that is 262 ms, or
    // 6.3 ticks, so 7. For 1,000 ms it would be 13 and is held at 8; for -5 ms it is 9.5 ms, so 1.
    const std::vector<std::pair<Duration, std::uint32_t>> cases = {
        {0ms, 1}, {59ms, 1}, {60ms, 2}, {100ms, 2}, {300ms, 4}, {500ms, 7}, {1000ms, 8}, {-5ms, 1}};
    for (const auto& [rtt, frames] : cases) EXPECT_EQ(delay_for(rtt), frames) << rtt.count();
}

TEST(Session, FramesPerDatagram) {
    EXPECT_EQ(max_frames(36), 31u);
    EXPECT_EQ(max_frames(0), 255u);
    EXPECT_EQ(max_frames(1), 255u);
    EXPECT_EQ(max_frames(1151), 1u);
    EXPECT_EQ(max_frames(1152), 0u);
    EXPECT_EQ(max_frames(2000), 0u);

    // On the wire: 40 frames waiting go out 31 at a time, within 1,200 bytes.
    Plain p;
    // Each `input` sends a datagram of its own, hence 40 of them. Nothing is acknowledged yet, so
    // the last one still starts at frame 0 and stops at the 31 that fit.
    for (std::uint32_t t = 0; t < 40; ++t) p.session->input(zvk_testing::toy_input(1, t, frame_len));
    const auto frames = only<wire::Frames>(p.sent());
    ASSERT_EQ(frames.size(), 40u);
    EXPECT_EQ(frames.back().first, 0u);
    EXPECT_EQ(frames.back().frames.size(), 31 * frame_len);
    EXPECT_LE(wire::encode(token, frames.back()).size(), 1200u);
    // Once the peer acknowledges 20 frames, the rest go.
    wire::Frames ack = frames_from_peer(0);
    // Frames 0 to 19 are now settled, which leaves 20 to 39: twenty frames, fewer than the 31 that
    // fit.
    ack.ack = 20;
    p.from_peer(ack);
    // This poll takes the acknowledgement but sends nothing, because no time has passed since the
    // last input. The one after the clock moves sends the single datagram checked below.
    p.session->poll();
    p.clock->advance(resend_interval);
    p.session->poll();
    const auto after = only<wire::Frames>(p.sent());
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].first, 20u);
    EXPECT_EQ(after[0].frames.size(), 20 * frame_len);
}

TEST(Session, FramesGoOutEvery48thOfASecond) {
    Plain p;
    // The first poll sends at once. The second comes one nanosecond too early, so the count below
    // stays at one.
    p.session->poll();
    p.clock->advance(resend_interval - 1ns);
    p.session->poll();
    EXPECT_EQ(only<wire::Frames>(p.sent()).size(), 1u);
    p.clock->advance(1ns);
    p.session->poll();
    const auto f = only<wire::Frames>(p.sent());
    ASSERT_EQ(f.size(), 1u);
    // 20,833,333 ns has passed, cut down to 20 ms.
    EXPECT_EQ(f[0].stamp, 20u);  // whole milliseconds since the session began
}

TEST(Session, RoundTripFromEchoes) {
    Plain p;  // the joiner's session starts without a round trip
    EXPECT_EQ(p.session->rtt(), std::nullopt);
    // Plays a peer that returns `stamp` after holding it for `held` ms. The sample is the
    // session's clock in ms less both.
    const auto echo = [&](std::uint32_t stamp, std::uint16_t held) {
        wire::Frames f = frames_from_peer(0);
        f.echo = wire::Echo{stamp, held};
        p.from_peer(f);
        p.session->poll();
    };
    p.clock->advance(500ms);
    echo(100, 50);  // 500 − 100 − 50
    EXPECT_EQ(p.session->rtt(), 350ms);

    p.clock->advance(9500ms);  // now 10,000 ms
    echo(0, 0);
    EXPECT_EQ(p.session->rtt(), 350ms) << "a sample of 10,000 ms says nothing";
    // The longest sample that counts: 10,000 - 1 = 9,999 ms. The smoothed value goes from 350 to
    // (7 × 350 + 9,999) / 8 = 1,556.125 ms.
    echo(1, 0);
    EXPECT_EQ(p.session->rtt(), Duration((7 * 350'000'000ll + 9'999'000'000ll) / 8));

    const Duration before = *p.session->rtt();
    // Since 10 - 50 would be negative, the sample is 0 and the old value just shrinks to seven
    // eighths.
    echo(9990, 50);  // held longer than the 10 ms measured
    EXPECT_EQ(p.session->rtt(), 7 * before / 8);
    EXPECT_EQ(p.session->end(), std::nullopt);

    // The echo sent back: the peer's stamp and how long it was held.
    wire::Frames f = frames_from_peer(0);
    f.stamp = 777;
    p.from_peer(f);
    p.session->poll();
    (void)p.sent();
    // The stamp was taken when the last datagram was read, so the echo must say it was held for
    // the full 1,234 ms.
    p.clock->advance(1234ms);
    p.session->poll();
    const auto sent = only<wire::Frames>(p.sent());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].echo, (wire::Echo{777, 1234}));
}

TEST(Session, LoadedIsAnsweredWithStartOnTheHostOnly) {
    // The 3 in `HostStart` is what Start must repeat. The lockstep of this session has a delay of
    // 0, so the answer cannot have come from there.
    Plain host(0, HostStart{40ms, 3});
    host.from_peer(wire::Loaded{1});
    host.session->poll();
    EXPECT_EQ(only<wire::Start>(host.sent()), std::vector<wire::Start>{{3}});

    Plain joiner(1);
    // Lets silence build up first; that it falls back to 0 shows that the Loaded was heard
    // although it got no answer.
    joiner.clock->advance(1s);
    joiner.from_peer(wire::Loaded{1});
    joiner.session->poll();
    EXPECT_TRUE(only<wire::Start>(joiner.sent()).empty());
    EXPECT_EQ(joiner.session->silence(), 0ns);

    joiner.from_peer(wire::Ping{77});
    joiner.session->poll();
    EXPECT_EQ(only<wire::Pong>(joiner.sent()), std::vector<wire::Pong>{{77}});
}

TEST(Session, StrangersOtherTokensAndOtherFrameLengthsChangeNothing) {
    // With a delay of 2 the next frame expected from the peer is number 2, which is what `full`
    // carries. Taking it would raise `remote_end` by one.
    Plain p(1, std::nullopt, false, 2);
    const auto lock_before = p.session->lockstep().remote_end();
    wire::Frames full = frames_from_peer(50);
    full.first = 2;
    full.frames = zvk_testing::toy_input(3, 2, frame_len);
    full.ack = 0;
    full.checksum = wire::TickChecksum{0, 1};
    // An echo that would give a round trip if it were taken, so `rtt` staying empty proves that it
    // was not.
    full.echo = wire::Echo{0, 0};

    struct Case {
        const char* name;
        std::function<void()> send;
        bool heard;
    };
    const std::vector<Case> cases = {
        {"from a third address",
         [&] { send(p.stranger.socket, p.session_address, token, full); }, false},
        {"a Bye from a third address", [&] { send(p.stranger.socket, p.session_address, token, wire::Bye{"x"}); }, false},
        {"another token", [&] { p.from_peer(full, token + 1); }, false},
        {"a punch", [&] { p.from_peer(wire::Ping{0}, 0); }, false},
        {"not a datagram", [&] { ASSERT_TRUE(p.peer.socket.send_to(std::vector<std::uint8_t>{1, 2, 3}, p.session_address)); }, false},
        {"another frame length",
         [&] {
             wire::Frames other = full;
             // The frame bytes are shortened along with the length, so the datagram still decodes
             // and is turned away by the session's own check of the frame length.
             other.frame_len = frame_len - 1;
             other.frames.pop_back();
             p.from_peer(other);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One second per case makes the silence differ from 0, so hearing shows. Six cases add up
        // to six seconds, which stays under the limit that would end play.
        p.clock->advance(1s);
        const Duration silence = p.session->silence();
        c.send();
        p.session->poll();
        EXPECT_EQ(p.session->end(), std::nullopt);
        EXPECT_EQ(p.session->lockstep().remote_end(), lock_before);
        EXPECT_TRUE(p.session->lockstep().theirs().empty());
        EXPECT_EQ(p.session->tick_length(), tick) << "no peer ran was taken";
        EXPECT_EQ(p.session->rtt(), std::nullopt) << "no echo was taken";
        EXPECT_EQ(p.session->silence(), c.heard ? 0ns : silence);
    }
    // The same Frames from the peer with the token is taken.
    p.from_peer(full);
    p.session->poll();
    EXPECT_EQ(p.session->lockstep().remote_end(), lock_before + 1);
    EXPECT_NE(p.session->rtt(), std::nullopt);
}

TEST(Session, ReadyGivesTheHostsFrameFirstOnBothSides) {
    const auto mine = zvk_testing::toy_input(1, 0, frame_len);
    const auto theirs = zvk_testing::toy_input(2, 0, frame_len);
    // The same two inputs are used for both seats. Just the order of the pair may change, since
    // both machines must feed their match in the same order.
    for (std::uint8_t seat : {0, 1}) {
        SCOPED_TRACE(int(seat));
        Plain p(seat);
        p.session->input(mine);
        // One side's frame is not enough to run a tick.
        EXPECT_EQ(p.session->ready(), std::nullopt);
        wire::Frames f = frames_from_peer(0);
        f.frames = theirs;
        p.from_peer(f);
        p.session->poll();
        const auto ready = p.session->ready();
        ASSERT_TRUE(ready);
        EXPECT_EQ(*ready, seat == 0 ? std::pair(mine, theirs) : std::pair(theirs, mine));
    }
}

TEST(Session, AMismatchSendsOneByeAndEndsPlay) {
    Plain p(0, HostStart{20ms, 0});
    // Runs ticks 0 to 120 with three times the tick as checksum, so that there is something to
    // compare the peer's reports with.
    for (std::uint32_t t = 0; t <= 120; ++t) p.session->ran(t * 3);
    wire::Frames f = frames_from_peer(121);
    // 357 is what this side gave for tick 119, so the two agree and play goes on.
    f.checksum = wire::TickChecksum{119, 119 * 3};
    p.from_peer(f);
    p.session->poll();
    EXPECT_EQ(p.session->end(), std::nullopt);
    // This side had 360 for tick 120, so a 1 from the peer is a mismatch.
    f.checksum = wire::TickChecksum{120, 1};
    p.from_peer(f);
    p.session->poll();
    ASSERT_EQ(p.session->end(), End::out_of_step(120));
    EXPECT_EQ(p.session->end()->text(), "the two games went out of step at frame 120");
    EXPECT_EQ(p.session->ready(), std::nullopt);
    // Polling, closing and destroying come after the end, so none of them may add a second Bye to
    // the one sent for the mismatch.
    p.session->poll();
    p.session->close("left the game");
    p.session.reset();
    EXPECT_EQ(only<wire::Bye>(p.sent()), std::vector<wire::Bye>{{"out of step at frame 120"}});
}

TEST(Session, AByeFromThePeerEndsPlay) {
    Plain p;
    p.from_peer(wire::Bye{"out of step at frame 7"});
    // Waits behind the Bye in the same socket. Had `poll` read on, a Pong would have gone out.
    p.from_peer(wire::Ping{1});
    p.session->poll();
    ASSERT_EQ(p.session->end(), End::left("out of step at frame 7"));
    EXPECT_EQ(p.session->end()->text(), "the other player left (out of step at frame 7)");
    // Reading stopped at the Bye.
    EXPECT_TRUE(only<wire::Pong>(p.sent()).empty());
}

TEST(Session, DroppingSaysGoodbye) {
    Plain p;
    // Destroying a session in play goes through `close`, which accounts for the three copies.
    p.session.reset();
    EXPECT_EQ(only<wire::Bye>(p.sent()), std::vector<wire::Bye>(3, wire::Bye{"left the game"}));
    EXPECT_EQ(End::closed().text(), "closed");
}

TEST(Session, ErrorTexts) {
    EXPECT_EQ(Error::no_machine("host:1").text(), "no machine at host:1");
    EXPECT_EQ(Error::no_answer("the host to start").text(), "no answer: the host to start");
    EXPECT_EQ(Error::refused("full").text(), "refused: full");
    EXPECT_EQ(Error::files_differ().text(), "the two games' files differ (another edition, or other gameplay packs)");
    EXPECT_EQ(Error::setup("no stadium").text(), "the match could not be set up: no stadium");
    EXPECT_EQ(Error::io(std::error_code(ECONNREFUSED, std::system_category())).text(),
              std::error_code(ECONNREFUSED, std::system_category()).message());
}

// Datagrams left on a socket, read through a second handle on it.
std::size_t pending(int fd) {
    std::size_t n = 0;
    // The size does not matter: a datagram longer than this is cut short but still leaves the
    // queue, so each successful `recv` is one datagram.
    std::uint8_t b[64];
    while (::recv(fd, b, sizeof b, MSG_DONTWAIT) >= 0) ++n;
    return n;
}

TEST(Session, APollReadsAtMost1024Datagrams) {
    auto clock = std::make_shared<ManualClock>();
    Bound peer = bind_loopback();
    Bound stranger = bind_loopback();
    Bound mine = bind_loopback();
    // Room for all 3,000 datagrams, as the system drops what does not fit and the count at the end
    // would then be off.
    ASSERT_TRUE(mine.socket.set_receive_buffer(4 << 20));
    // Made before the socket moves into the session. Both descriptors share one queue, so the copy
    // sees what the session has left unread.
    const int spy = ::dup(mine.socket.fd());
    ASSERT_GE(spy, 0);
    Session session = Session::create(std::move(mine.socket), peer.address, token, 1,
                                      lockstep::Lockstep::create(frame_len, 0), clock);
    const auto noise = wire::encode(token, wire::Ping{1});
    // They come from a stranger, which shows that datagrams the session ignores use up the limit
    // as well.
    for (int i = 0; i < 3000; ++i) ASSERT_TRUE(stranger.socket.send_to(noise, mine.address));
    session.poll();
    // 3,000 - 1,024 = 1,976 are left for the next poll.
    EXPECT_EQ(pending(spy), 3000u - max_reads_per_poll);
    ::close(spy);
}

TEST(Session, AFloodFromAStrangerDoesNotHideTheSilence) {
    auto clock = std::make_shared<ManualClock>();
    Bound peer = bind_loopback();
    Bound stranger = bind_loopback();
    Bound mine = bind_loopback();
    Session session = Session::create(std::move(mine.socket), peer.address, token, 1,
                                      lockstep::Lockstep::create(frame_len, 0), clock);
    // Valid datagrams with the token, from the wrong address.
    const auto noise = wire::encode(token, wire::Bye{"forged"});
    // A hundred steps of 100 ms make exactly ten seconds, the longest silence that does not end
    // play. The 1,000 datagrams per step stay below the read limit, so a poll can empty the queue.
    for (int step = 1; step <= 100; ++step) {
        for (int i = 0; i < 1000; ++i) (void)stranger.socket.send_to(noise, mine.address);
        clock->advance(100ms);
        session.poll();
        ASSERT_EQ(session.end(), std::nullopt) << step;
    }
    EXPECT_EQ(session.silence(), 10s);
    clock->advance(1ns);
    session.poll();
    EXPECT_EQ(session.end(), End::lost());
}

// Host and joiner on loopback, each talking to its side of a relay.
struct Match {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Declared before the sessions and so destroyed after them: the goodbyes sent by their
    // destructors still have a relay to go to. The players come last because they are built on the
    // sessions.
    std::optional<UdpRelay> relay;
    std::optional<Session> host;
    std::optional<Session> joiner;
    std::optional<zvk_testing::ToyPlayer> host_player;
    std::optional<zvk_testing::ToyPlayer> joiner_player;

    Match(zvk_testing::RelayRates rates, std::uint64_t seed, bool v6 = false, std::uint32_t delay = 3) {
        Bound h = bind_loopback(v6);
        Bound j = bind_loopback(v6);
        relay.emplace(UdpRelay::open(h.address, j.address, rates, seed, clock).value());
        // The session's peer is the relay's address, not the joiner's. Sessions check the sender,
        // so the relay must also pass datagrams on from that address.
        host.emplace(Session::create(std::move(h.socket), relay->for_a(), token, 0,
                                     lockstep::Lockstep::create(frame_len, delay), clock, HostStart{100ms, 3}));
        joiner.emplace(Session::create(std::move(j.socket), relay->for_b(), token, 1,
                                       lockstep::Lockstep::create(frame_len, delay), clock));
        // Different seeds for the two players: 2,024 gives 4,049 and 4,050.
        host_player.emplace(*host, seed * 2 + 1, clock->now());
        joiner_player.emplace(*joiner, seed * 2 + 2, clock->now());
    }
    // Runs in steps of 1 ms until `done` or the time limit.
    template <class Done>
    Duration run(Done done, Duration limit) {
        const Instant start = clock->now();
        // The limit is in manual time, so a long match costs just the work of its steps. `done` is
        // tested before a step, so nothing runs once it holds.
        while (!done() && clock->now() - start < limit) {
            // Pumping before each player lets what the host has just sent reach the joiner within
            // the same step when the relay does not delay it.
            relay->pump();
            if (host_player) host_player->update(clock->now());
            relay->pump();
            if (joiner_player) joiner_player->update(clock->now());
            clock->advance(1ms);
        }
        return clock->now() - start;
    }
};

TEST(Session, TwoSidesPlayThroughABadLine) {
    Match m({.drop = 0.2, .duplicate = 0.1, .max_delay = 80ms}, 2024);
    const auto ran = [&] { return m.host->lockstep().ran() >= 2000 && m.joiner->lockstep().ran() >= 2000; };
    // 2,000 ticks take about 83 s at full speed; the rest of the 400 s is for waiting on lost or
    // late frames.
    m.run(ran, 400s);
    ASSERT_TRUE(ran()) << m.host->lockstep().ran() << " " << m.joiner->lockstep().ran();
    EXPECT_EQ(m.host->end(), std::nullopt);
    EXPECT_EQ(m.joiner->end(), std::nullopt);
    const auto& a = m.host_player->checksums;
    const auto& b = m.joiner_player->checksums;
    // One side may have run further than the other, so just the first 2,000 checksums are
    // compared, once both lists are known to be that long.
    ASSERT_GE(std::min(a.size(), b.size()), 2000u);
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + 2000, b.begin()));
    // The line was as bad as asked for: 0.8 × 1.1 of what came passed on.
    for (auto side : {UdpRelay::A, UdpRelay::B}) {
        const double seen = static_cast<double>(m.relay->seen(side, 7));
        EXPECT_GT(seen, 4000);
        EXPECT_NEAR(static_cast<double>(m.relay->passed(side, 7)) / seen, 0.88, 0.03);
    }
    EXPECT_GT(m.host->rtt().value(), 0ns);
    EXPECT_GT(m.joiner->rtt().value(), 0ns);
}

TEST(Session, TwoSidesPlayOverIpv6) {
    if (!have_ipv6()) GTEST_SKIP() << "no ::1 here";
    Match m({.max_delay = 10ms}, 6, true);
    // 200 ticks are a little over 8 s of play, well inside the limit of 60 s.
    const auto ran = [&] { return m.host->lockstep().ran() >= 200 && m.joiner->lockstep().ran() >= 200; };
    m.run(ran, 60s);
    ASSERT_TRUE(ran());
    EXPECT_TRUE(std::equal(m.host_player->checksums.begin(), m.host_player->checksums.begin() + 200,
                           m.joiner_player->checksums.begin()));
}

TEST(Session, DivergingSidesBothStopWithoutWaitingForSilence) {
    Match m({.drop = 0.2, .duplicate = 0.1, .max_delay = 80ms}, 99);
    // From tick 120 on, the joiner's match gives other results, so there is no mismatch to find
    // before that.
    m.joiner_player->match.drift_from = 120;
    const auto ended = [&] { return m.host->end() && m.joiner->end(); };
    const Duration took = m.run(ended, 60s);
    ASSERT_TRUE(ended());
    // 120 ticks are 5 s, so both must have stopped within 15 s, before a wait for silence begun
    // after the drift could have run out.
    EXPECT_LT(took, 120 * tick + silence_limit);
    for (const auto* s : {&*m.host, &*m.joiner}) {
        const End& e = *s->end();
        // Either side may see the mismatch first. It then ends as out of step, while the other may
        // find it too or be told by the Bye, so both endings are accepted.
        if (e.kind == End::Kind::OutOfStep) {
            EXPECT_GE(e.tick, 120u);
            EXPECT_EQ(e.text(), fmt::format("the two games went out of step at frame {}", e.tick));
        } else {
            ASSERT_EQ(e.kind, End::Kind::Left) << e.text();
            std::uint32_t t = 0;
            // The peer's tick is known here just through the text of its Bye, so it is read back
            // from there.
            ASSERT_EQ(std::sscanf(e.reason.c_str(), "out of step at frame %u", &t), 1) << e.reason;
            EXPECT_GE(t, 120u);
            EXPECT_EQ(e.text(), fmt::format("the other player left (out of step at frame {})", t));
        }
    }
}

TEST(Session, ClosingTwiceSaysGoodbyeThreeTimes) {
    Match m({}, 5);
    m.run([] { return false; }, 500ms);
    m.host->close("left the game");
    // Play has already ended, so the second call sends nothing; nor does the destructor below.
    m.host->close("left the game");
    m.host_player.reset();
    m.host.reset();
    // What the host sent waits at the relay's socket until it is pumped, so the count needs this
    // call.
    m.relay->pump();
    EXPECT_EQ(m.relay->seen(UdpRelay::A, 8), 3u);
    // One of the three copies is enough to end the joiner's play, with the host's words as the
    // reason.
    m.run([&] { return m.joiner->end().has_value(); }, 100ms);
    EXPECT_EQ(m.joiner->end(), End::left("left the game"));
}

TEST(Session, ACutLineIsLostAfterTenSeconds) {
    Match m({}, 8);
    m.run([] { return false; }, 1s);
    const auto ran = m.host->lockstep().ran();
    // A second holds about 24 ticks, so play was well under way before the cut.
    EXPECT_GT(ran, 10u);
    m.relay->cut(true);
    const Duration took = m.run([&] { return m.host->end() && m.joiner->end(); }, 30s);
    EXPECT_EQ(m.host->end(), End::lost());
    EXPECT_EQ(m.joiner->end(), End::lost());
    EXPECT_GE(took, silence_limit);
    // The step is 1 ms, so a side should notice within moments of the limit; 200 ms leaves room
    // for that.
    EXPECT_LT(took, silence_limit + 200ms);
    // After the cut the host can run just the ticks for which it already holds the joiner's
    // frames. That is about the delay of 3, with 2 more as leeway.
    EXPECT_LE(m.host->lockstep().ran(), ran + 3 + 2);
}

}  // namespace
}  // namespace zvk_net::session
