/*
 * Tests session set-up over real loopback UDP sockets, from resolving an address and drawing a
 * token to two started sessions. The full set-ups go through run, which works a Pair with the
 * host's steps on one thread and the joiner's on another, pumps the relay on the calling thread
 * and returns both results in an Outcome. The host and joiner objects are moved from step to step,
 * so a Pair serves for one run. Other tests play one side by hand with a plain socket and read
 * what arrived with collect and count. Many bounds are on real time and leave room for a busy
 * machine.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/udp_relay.hpp"
#include "zvk_net/session/answer_limit.hpp"
#include "zvk_net/session/host.hpp"
#include "zvk_net/session/joining.hpp"
#include "zvk_net/session/resolve.hpp"

namespace zvk_net::session {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

constexpr const char* version = "0.1.4/1";
constexpr std::size_t frame_len = 36;

// Probes by binding ::1, so that a machine without IPv6 loopback leaves out the IPv6 checks
// instead of failing them.
bool have_ipv6() { return udp::Socket::bind(udp::Address::loopback_v6(0)).has_value(); }

// Port 0 lets the system pick a free port, so no test depends on a fixed one; port_of reads it
// back.
udp::Socket plain_socket(bool v6 = false) {
    auto s = udp::Socket::bind(v6 ? udp::Address::loopback_v6(0) : udp::Address::loopback_v4(0));
    EXPECT_TRUE(s);
    return std::move(*s);
}

std::uint16_t port_of(const udp::Socket& s) { return s.local_address().value().port(); }

// Every datagram that arrives within `wait`, decoded, with its header value.
std::vector<wire::Decoded> collect(udp::Socket& s, Duration wait, std::size_t bound = 10000) {
    std::vector<wire::Decoded> out;
    std::vector<std::uint8_t> buffer(wire::receive_size);
    (void)s.set_read_timeout(5ms);
    const auto until = Steady::now() + wait;
    // The 5 ms read time-out lets the loop look at the clock while nothing arrives. It goes on to
    // `until` even after datagrams came, so an exact count also shows that no extra ones followed,
    // unless `bound` ends it first.
    while (Steady::now() < until && out.size() < bound) {
        auto got = s.receive_from(buffer);
        if (!got || !*got) continue;
        // The size is held to the buffer's, since first() past the end is undefined. Datagrams
        // that do not decode are dropped and not counted.
        if (auto d = wire::decode(std::span(buffer).first(std::min((*got)->size, buffer.size())))) out.push_back(*d);
    }
    return out;
}

// Counts by message type alone; header values are not looked at.
template <class M>
std::size_t count(const std::vector<wire::Decoded>& ds) {
    std::size_t n = 0;
    for (const auto& d : ds) n += std::holds_alternative<M>(d.message);
    return n;
}

// Polls until a joiner comes or `limit` passes.
std::optional<HostEvent> wait_for_event(Host& host, Duration limit = 5s) {
    const auto until = Steady::now() + limit;
    while (Steady::now() < until) {
        // Polling in slices of 250 ms can overrun `limit` by about one slice. A quiet poll is a
        // good result holding an empty optional and goes round again; an error fails the test and
        // ends the wait.
        auto got = host.poll(250ms);
        EXPECT_TRUE(got);
        if (!got) return std::nullopt;
        if (*got) return *got;
    }
    return std::nullopt;
}

TEST(Resolve, AddressesAndNamesWithAndWithoutPorts) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Outer blanks are trimmed and a missing port becomes the 7000 passed in. A bare ::1 is read
    // whole as an address, so an IPv6 address needs brackets to carry a port.
    for (const Case& c : {Case{"192.168.1.5", "192.168.1.5:7000"}, Case{"  192.168.1.5:80 ", "192.168.1.5:80"},
                          Case{"[::1]", "[::1]:7000"}, Case{"[::1]:4000", "[::1]:4000"}, Case{"::1", "[::1]:7000"},
                          Case{"localhost:4000", "127.0.0.1:4000"}, Case{"localhost", "127.0.0.1:7000"}}) {
        auto a = resolve(c.text, 7000);
        ASSERT_TRUE(a) << c.text;
        EXPECT_EQ(a->text(), c.expected) << c.text;
    }
    // Nothing to look up (no test asks a name server).
    auto blank = resolve("   ", 7000);
    ASSERT_FALSE(blank);
    EXPECT_EQ(blank.error(), Error::no_machine(""));
}

TEST(Token, DrawnFromProcessAndTimeNeverZero) {
    // A change in either argument alone must change the token. Zero is kept out because the host's
    // About and punches carry header value 0, and a token of 0 could not be told from them.
    EXPECT_NE(draw_token(1, 2), draw_token(1, 3));
    EXPECT_NE(draw_token(1, 2), draw_token(2, 2));
    // x = 0 mixes to 0, which becomes 1.
    EXPECT_EQ(draw_token(0, 0), 1u);
}

TEST(AnswerLimit, OncePerSourceIn100MsAndFiftyASecondWithBoundedMemory) {
    AnswerLimit limit;
    // Times are passed in, so the test covers whole seconds without waiting.
    const Instant t0 = Instant(std::chrono::hours(1000));
    const auto a = udp::Address::loopback_v4(1000);
    EXPECT_TRUE(limit.allow(a, t0));
    // The refusal at 99 ms must not restart the gap: it is counted from the answer at t0, so 100
    // ms is allowed again.
    EXPECT_FALSE(limit.allow(a, t0 + 99ms));
    EXPECT_TRUE(limit.allow(a, t0 + 100ms));

    AnswerLimit many;
    std::size_t answered = 0;
    // Each port asks once, so the gap per source plays no part and only the total counts. The 50th
    // request comes at 49 * 100 us = 4.9 ms, and the last at 999.9 ms is still within the same
    // second.
    for (int i = 0; i < 10000; ++i) {
        const Instant at = t0 + std::chrono::microseconds(100) * i;  // 10,000 sources in one second
        answered += many.allow(udp::Address::loopback_v4(static_cast<std::uint16_t>(i + 1)), at);
        // Checked after every request, so refused sources must not pile up in memory either.
        EXPECT_LE(many.remembered(), answers_per_second);
    }
    EXPECT_EQ(answered, 50u);
    // A second after the 50th answer there is room again.
    EXPECT_TRUE(many.allow(udp::Address::loopback_v4(1), t0 + 1s + 5ms));
}

TEST(Host, BindsPortZeroReachableOnBothLoopbacks) {
    auto host = Host::bind(0, version);
    ASSERT_TRUE(host) << host.error().text();
    const std::uint16_t port = host->port();
    ASSERT_NE(port, 0);
    host->set_about({7, 8});
    std::vector<bool> families = {false};
    if (have_ipv6()) families.push_back(true);
    EXPECT_EQ(host->ipv6(), have_ipv6());
    for (bool v6 : families) {
        udp::Socket asker = plain_socket(v6);
        const auto to = v6 ? udp::Address::loopback_v6(port) : udp::Address::loopback_v4(port);
        ASSERT_TRUE(asker.send_to(wire::encode(77, wire::Query{42}), to));
        // The About goes out from within poll, so this has to run before collect. A query is no
        // joiner, hence the good result without an event.
        auto none = host->poll(100ms);
        ASSERT_TRUE(none);
        EXPECT_FALSE(*none);
        const auto got = collect(asker, 100ms);
        ASSERT_EQ(got.size(), 1u) << v6;
        // The asker's header value 77 is not echoed. The 42 from the query's body is, and lets an
        // asker match answer to question.
        EXPECT_EQ(got[0].value, 0u);
        EXPECT_EQ(got[0].message, wire::Message(wire::About{version, {7, 8}, 42}));
    }
}

TEST(Host, QueryFloodsAreAnsweredWithinTheLimit) {
    auto host = Host::bind(0, version);
    ASSERT_TRUE(host);
    const auto to = udp::Address::loopback_v4(host->port());
    auto flood = [&](auto send_one) {
        // The host reads for one second; later queries wait unread.
        auto poller = std::async(std::launch::async, [&] { return host->poll(1s); });
        const auto start = Steady::now();
        for (int i = 0; i < 1000; ++i) {
            send_one(i);
            // Sleeping to fixed points counted from `start` keeps delays from adding up, so 1,000
            // sends stay close to one second.
            std::this_thread::sleep_until(start + std::chrono::microseconds(1000) * (i + 1));
        }
        auto polled = poller.get();
        ASSERT_TRUE(polled);
        EXPECT_FALSE(*polled);
    };

    udp::Socket one = plain_socket();
    flood([&](int i) { (void)one.send_to(wire::encode(0, wire::Query{static_cast<std::uint32_t>(i)}), to); });
    const std::size_t from_one = count<wire::About>(collect(one, 50ms));
    // With 100 ms between answers, one second has room for 11 at most, at 0, 100 and so on up to
    // 1000 ms. The lower bound allows for a slow machine.
    EXPECT_GE(from_one, 5u);
    EXPECT_LE(from_one, 11u);

    std::this_thread::sleep_for(1s);  // the second's answers age out
    // A thousand sockets are a thousand source ports, so the gap per source never applies and only
    // the limit of 50 a second holds answers back.
    std::vector<udp::Socket> ports;
    for (int i = 0; i < 1000; ++i) ports.push_back(plain_socket());
    flood([&](int i) { (void)ports[i].send_to(wire::encode(0, wire::Query{static_cast<std::uint32_t>(i)}), to); });
    std::size_t from_many = 0;
    std::vector<std::uint8_t> buffer(wire::receive_size);
    for (auto& s : ports) {
        // Most of these sockets got no answer, and a blocking read would wait on each. One read is
        // enough, as each sent one query.
        ASSERT_TRUE(s.set_nonblocking(true));
        auto got = s.receive_from(buffer);
        from_many += got && *got;
    }
    EXPECT_GE(from_many, 40u);
    EXPECT_LE(from_many, 51u);
}

// A host and a joiner set up over loopback, each on its own thread, the
// joiner's datagrams through `relay` when given.
struct Pair {
    Host host;
    Joining joining;
    std::optional<zvk_testing::UdpRelay> relay;

    static Pair make(bool with_relay) {
        auto host = Host::bind(0, version);
        EXPECT_TRUE(host);
        udp::Socket socket = udp::Socket::bind(udp::Address::any_v4(0)).value();
        // The socket is bound to the any address, which is no target to send to, so its loopback
        // address is built from the port.
        const auto joiner_at = udp::Address::loopback_v4(port_of(socket));
        const auto host_at = udp::Address::loopback_v4(host->port());
        std::optional<zvk_testing::UdpRelay> relay;
        udp::Address target = host_at;
        if (with_relay) {
            relay.emplace(zvk_testing::UdpRelay::open(joiner_at, host_at, {}, 1, steady_clock()).value());
            // The joiner aims at the relay instead of the host. A is the joiner and B the host,
            // which is why tests count Welcomes and Byes under B.
            target = relay->for_a();
        }
        // A fixed token instead of a drawn one; tests read it from `joining` to make datagrams
        // that carry it.
        Joining j{target, std::move(socket), 0x5eed};
        return Pair{std::move(*host), std::move(j), std::move(relay)};
    }
};

// What each side ended with. Each thread writes only its own fields, and they are read after both
// threads are joined, so no lock is needed. The byte fields stay empty when their side fails
// before filling them.
struct Outcome {
    std::optional<zvk_core::Result<Session, Error>> host;
    std::optional<zvk_core::Result<Session, Error>> joiner;
    wire::Bytes setup_seen, request_seen;
};

// Runs the whole set-up; `each_pump` is called on the main thread while
// it runs (the relay is pumped there).
Outcome run(Pair& p, std::uint64_t host_sum, std::uint64_t joiner_sum, std::optional<std::uint32_t> fixed = {},
            const std::function<void()>& each_pump = {}) {
    Outcome out;
    std::atomic<int> done{0};
    std::thread host_side([&] {
        auto event = wait_for_event(p.host, 10s);
        if (event && std::holds_alternative<Joined>(*event)) {
            const Joiner j = std::get<Joined>(*event).joiner;
            out.request_seen = j.request;
            // welcome takes the host over and start takes what welcome returned, so the order is
            // fixed. p.host is moved from afterwards; callers must read its port before run.
            auto w = Host::welcome(std::move(p.host), j, {'s', 'e', 't'});
            if (w)
                out.host.emplace(Welcomed::start(std::move(*w), host_sum, frame_len, fixed));
            else
                out.host.emplace(zvk_core::fail(w.error()));
        }
        // Counted on failure too, or the main loop would go on for its full 30 s.
        ++done;
    });
    std::thread joiner_side([&] {
        auto setup = p.joining.hello("0.1.4/1", {'r', 'q'}, 10s);
        if (setup) {
            out.setup_seen = *setup;
            // ready takes p.joining over, so hello must have finished with it and its token must
            // have been read before run.
            out.joiner.emplace(Joining::ready(std::move(p.joining), joiner_sum, frame_len));
        } else {
            out.joiner.emplace(zvk_core::fail(setup.error()));
        }
        ++done;
    });
    const auto until = Steady::now() + 30s;
    // The relay passes datagrams only while it is pumped, so this goes on until both sides are
    // done and not just the first.
    while (done < 2 && Steady::now() < until) {
        if (p.relay) p.relay->pump();
        if (each_pump) each_pump();
        std::this_thread::sleep_for(500us);
    }
    host_side.join();
    joiner_side.join();
    // The joiner's thread stores a result on both of its paths, the host's stores none when no
    // Joined event came. Filling it in lets tests dereference both.
    if (!out.host) out.host.emplace(zvk_core::fail(Error::setup("no joiner came")));
    return out;
}

TEST(Setup, HostAndJoinerStartPlayWithTheSameDelay) {
    Pair p = Pair::make(false);
    // A stranger's datagrams with the token, and punches, change nothing.
    udp::Socket stranger = plain_socket();
    // Addresses and token are taken now, because run moves the host and the joiner away.
    const auto host_at = udp::Address::loopback_v4(p.host.port());
    const auto joiner_at = udp::Address::loopback_v4(port_of(p.joining.socket));
    const std::uint32_t token = p.joining.token;
    int n = 0;
    // Sends on every 20th call, so at least 10 ms apart with 500 us a round. The token is right
    // and only the sender is wrong. Belief would show: 99 is not the checksum 5, and 'x' is not
    // the setup the host sends.
    auto noise = [&] {
        if (++n % 20) return;
        (void)stranger.send_to(wire::encode(token, wire::Bye{"stranger"}), host_at);
        (void)stranger.send_to(wire::encode(token, wire::Loaded{99}), host_at);
        (void)stranger.send_to(wire::encode(token, wire::Bye{"stranger"}), joiner_at);
        (void)stranger.send_to(wire::encode(token, wire::Start{9}), joiner_at);
        (void)stranger.send_to(wire::encode(token, wire::Welcome{{'x'}}), joiner_at);
        (void)stranger.send_to(wire::encode(0, wire::Ping{0}), joiner_at);
    };
    auto out = run(p, 5, 5, std::nullopt, noise);
    ASSERT_TRUE((*out.host)) << out.host->error().text();
    ASSERT_TRUE((*out.joiner)) << out.joiner->error().text();
    EXPECT_EQ(out.setup_seen, (wire::Bytes{'s', 'e', 't'}));
    EXPECT_EQ(out.request_seen, (wire::Bytes{'r', 'q'}));
    EXPECT_EQ((*out.host)->seat(), 0);
    EXPECT_EQ((*out.joiner)->seat(), 1);
    // No fixed delay was given, so the host picks one; the test asks only that both sides agree on
    // it.
    EXPECT_EQ((*out.host)->delay(), (*out.joiner)->delay());
    EXPECT_EQ((*out.host)->token(), token);
    EXPECT_TRUE((*out.host)->rtt().has_value());
}

TEST(Setup, HostPunchesReachNoJoinerAsAMessage) {
    // The punch is a Ping with header value 0, sent from the host's port.
    auto host = Host::bind(0, version);
    ASSERT_TRUE(host);
    // This socket has sent nothing, so the punch must go out without earlier contact.
    udp::Socket target = plain_socket();
    host->punch(udp::Address::loopback_v4(port_of(target)));
    const auto got = collect(target, 100ms);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].value, 0u);
    EXPECT_EQ(got[0].message, wire::Message(wire::Ping{0}));
}

TEST(Setup, FixedDelayAbove255IsSentAs255) {
    Pair p = Pair::make(false);
    auto out = run(p, 5, 5, 300);
    ASSERT_TRUE((*out.host)) << out.host->error().text();
    ASSERT_TRUE((*out.joiner)) << out.joiner->error().text();
    // The host must use the clamped value itself, or the two sides would play with different
    // delays. Keeping only the low eight bits of 300 would give 44 instead.
    EXPECT_EQ((*out.host)->delay(), 255u);
    EXPECT_EQ((*out.joiner)->delay(), 255u);
}

TEST(Setup, LostWelcomesRepeatEvery250Ms) {
    Pair p = Pair::make(true);
    // The relay sorts datagrams by kind number, so this must agree with the wire format's number
    // for a Welcome.
    constexpr std::uint8_t welcome_kind = 2;
    // The three of `welcome` and the first two of `start`.
    p.relay->drop_next(welcome_kind, 5);
    std::vector<Steady::time_point> seen;
    std::uint64_t last = 0;
    // Runs after each pump and notes the time when the count has grown. Welcomes passed in one
    // pump share an entry, so the opening burst may take fewer than three.
    auto watch = [&] {
        const auto now_seen = p.relay->seen(zvk_testing::UdpRelay::B, welcome_kind);
        if (now_seen != last) seen.push_back(Steady::now());
        last = now_seen;
    };
    auto out = run(p, 5, 5, std::nullopt, watch);
    ASSERT_TRUE((*out.host)) << out.host->error().text();
    ASSERT_TRUE((*out.joiner)) << out.joiner->error().text();
    // `seen` includes the dropped ones, so exactly the five asked for were lost.
    EXPECT_EQ(p.relay->passed(zvk_testing::UdpRelay::B, welcome_kind) + 5,
              p.relay->seen(zvk_testing::UdpRelay::B, welcome_kind));
    // The repeats after the burst come 250 ms apart.
    ASSERT_GE(seen.size(), 3u);
    // The burst takes at least entry 0, so the gap ending at entry 1 is left out. The bounds
    // around 250 ms allow for pump rounds and late wake-ups.
    for (std::size_t i = 2; i < seen.size(); ++i) {
        const auto gap = seen[i] - seen[i - 1];
        EXPECT_GE(gap, 200ms) << i;
        EXPECT_LE(gap, 600ms) << i;
    }
}

TEST(Setup, DifferentChecksumsEndBothSidesWithFilesDiffer) {
    Pair p = Pair::make(true);
    auto out = run(p, 5, 6);
    ASSERT_FALSE((*out.host));
    ASSERT_FALSE((*out.joiner));
    EXPECT_EQ(out.host->error(), Error::files_differ());
    EXPECT_EQ(out.joiner->error(), Error::files_differ());
    constexpr std::uint8_t bye_kind = 8;
    // The relay is here to count: the host repeats its Bye, so the joiner can still learn the
    // reason when one or two are lost.
    EXPECT_EQ(p.relay->seen(zvk_testing::UdpRelay::B, bye_kind), 3u);
}

TEST(Setup, OtherBuildIsRefusedWithBothVersions) {
    auto host = Host::bind(0, version);
    ASSERT_TRUE(host);
    auto joining = Joining::bind(fmt::format("127.0.0.1:{}", host->port()), 1);
    ASSERT_TRUE(joining) << joining.error().text();
    // hello blocks until it is answered, so it needs its own thread while this one polls the host.
    auto hello = std::async(std::launch::async, [&] { return joining->hello("0.1.3", {}, 5s); });
    auto event = wait_for_event(*host);
    ASSERT_TRUE(event);
    ASSERT_TRUE(std::holds_alternative<OtherBuild>(*event));
    EXPECT_EQ(std::get<OtherBuild>(*event).version, "0.1.3");
    // The host is not called again after the event, so the refusal was sent from within poll.
    auto refused = hello.get();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "refused: the host plays version 0.1.4/1, you 0.1.3");
}

TEST(Setup, JoinerThatNeverAnswersPingsEndsAfterFivePings) {
    auto host = Host::bind(0, version);
    ASSERT_TRUE(host);
    udp::Socket joiner = plain_socket();
    const auto host_at = udp::Address::loopback_v4(host->port());
    constexpr std::uint32_t token = 77;
    // The test plays the joiner by hand; the token goes both in the header and in the Hello.
    ASSERT_TRUE(joiner.send_to(wire::encode(token, wire::Hello{version, token, {}}), host_at));
    auto event = wait_for_event(*host);
    ASSERT_TRUE(event && std::holds_alternative<Joined>(*event));
    auto w = Host::welcome(std::move(*host), std::get<Joined>(*event).joiner, {});
    ASSERT_TRUE(w);
    // Loaded is sent before start runs and waits in the host's socket, so the time measured below
    // is that of the pings.
    ASSERT_TRUE(joiner.send_to(wire::encode(token, wire::Loaded{5}), host_at));
    const auto began = Steady::now();
    auto started = Welcomed::start(std::move(*w), 5, frame_len, std::nullopt);
    const auto took = Steady::now() - began;
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().text(), "no answer: the joiner's answer to a ping");
    EXPECT_GE(took, 5s);
    // Five unanswered pings take about one second each; two more seconds are left for a busy
    // machine.
    EXPECT_LT(took, 7s);
    // The pings have queued in the joiner's socket meanwhile. Welcomes wait there too and are
    // passed over by type.
    EXPECT_EQ(count<wire::Ping>(collect(joiner, 50ms)), 5u);
}

TEST(Setup, JoinerOverIpv6IsWelcomedFromTheSocketItGreeted) {
    if (!have_ipv6()) GTEST_SKIP() << "no ::1 here";
    auto host = Host::bind(0, version);
    ASSERT_TRUE(host);
    auto joining = Joining::bind(fmt::format("[::1]:{}", host->port()), 1);
    ASSERT_TRUE(joining) << joining.error().text();
    EXPECT_TRUE(joining->socket.local_address().value().ipv6());
    auto hello = std::async(std::launch::async, [&] { return joining->hello(version, {}, 5s); });
    auto event = wait_for_event(*host);
    ASSERT_TRUE(event && std::holds_alternative<Joined>(*event));
    const Joiner j = std::get<Joined>(*event).joiner;
    EXPECT_TRUE(j.from.ipv6());
    EXPECT_EQ(j.token, joining->token);
    auto w = Host::welcome(std::move(*host), j, {'o', 'k'});
    ASSERT_TRUE(w);
    // Only after welcome can hello return a setup; waiting for it earlier would run into its 5 s
    // limit.
    auto setup = hello.get();
    ASSERT_TRUE(setup) << setup.error().text();
    EXPECT_EQ(*setup, (wire::Bytes{'o', 'k'}));
}

TEST(Setup, HelloEndsWhenNoHostAnswers) {
    // A bound socket that is not read until the end keeps the port open and stores the Hellos for
    // counting.
    udp::Socket silent = plain_socket();
    auto joining = Joining::bind(fmt::format("127.0.0.1:{}", port_of(silent)), 1);
    ASSERT_TRUE(joining);
    // A third Hello would be due at 500 ms, after this deadline.
    auto r = joining->hello(version, {}, 400ms);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "no answer: the host (is it hosting, and can its port be reached?)");
    // One Hello at once, then every 250 ms: two before the deadline, which
    // leaves a late wake-up on a busy machine room for the second.
    EXPECT_EQ(count<wire::Hello>(collect(silent, 20ms)), 2u);
}

}  // namespace
}  // namespace zvk_net::session
