/*
 * Runs the host's half of the handshake over UDP. Host::bind opens the sockets, poll reads them
 * until a Hello of the same version comes, welcome keeps the socket that Hello arrived on, and
 * Welcomed::start takes the pair through Loaded, pings and Start into a Session. UDP may lose any
 * datagram, so the set-up messages are repeated. Host's sockets do not block, which lets poll
 * visit each in turn; from welcome on the one socket blocks, with read time-outs set by start.
 */
#include "zvk_net/session/host.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "zvk_net/lockstep.hpp"
#include "zvk_net/session/receive.hpp"

namespace zvk_net::session {
namespace {

using Steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A local address that cannot be read counts as not IPv6.
bool is_v6(const udp::Socket& s) {
    auto local = s.local_address();
    return local && local->ipv6();
}

udp::Result<std::size_t> send_message(const udp::Socket& s, const udp::Address& to, std::uint32_t value,
                                      const wire::Message& m) {
    return s.send_to(wire::encode(value, m), to);
}

}  // namespace

zvk_core::Result<Host, Error> Host::bind(std::uint16_t port, std::string version) {
    auto v6 = udp::Socket::bind(udp::Address::any_v6(port));
    // With port 0 the system picks a port for IPv6 first; the IPv4 socket must then ask for that
    // same number, or the two would differ.
    if (v6) {
        if (auto local = v6->local_address()) port = local->port();
    }
    auto v4 = udp::Socket::bind(udp::Address::any_v4(port));
    Host host;
    if (v4 && v6) {
        // IPv4 goes first, so port() reads it.
        host.sockets_.push_back(std::move(*v4));
        host.sockets_.push_back(std::move(*v6));
    } else if (v6 && v4.error() == std::error_code(EADDRINUSE, std::system_category())) {
        // The IPv6 socket already holds the port for both families, so the IPv4 bind finds it in
        // use; this one socket then serves IPv4 as well.
        host.sockets_.push_back(std::move(*v6));
    } else if (v4) {
        host.sockets_.push_back(std::move(*v4));
    } else {
        return zvk_core::fail(Error::io(v4.error()));
    }
    for (auto& s : host.sockets_)
        if (auto on = s.set_nonblocking(true); !on) return zvk_core::fail(Error::io(on.error()));
    host.version_ = std::move(version);
    return host;
}

std::uint16_t Host::port() const {
    if (sockets_.empty()) return 0;
    auto local = sockets_.front().local_address();
    return local ? local->port() : 0;
}

bool Host::ipv6() const { return std::any_of(sockets_.begin(), sockets_.end(), is_v6); }

stun::Answer Host::public_address(Duration timeout_per_server, const std::vector<std::string>& servers) {
    if (sockets_.empty()) return {};
    auto it = std::find_if(sockets_.begin(), sockets_.end(), [](const udp::Socket& s) { return !is_v6(s); });
    // The query leaves from a socket that joiners will reach, since the public address learned
    // belongs to that socket's port.
    udp::Socket& s = it != sockets_.end() ? *it : sockets_.front();
    // The STUN exchange waits on read time-outs, so the socket blocks for its length; afterwards
    // it goes back to non-blocking, or poll would hang on it.
    if (!s.set_nonblocking(false)) return {};
    auto answer = stun::public_address(s, servers, timeout_per_server);
    (void)s.set_nonblocking(true);
    (void)s.set_read_timeout(std::nullopt);
    return answer;
}

zvk_core::Result<std::optional<HostEvent>, Error> Host::poll(Duration timeout) {
    const auto deadline = Steady::now() + timeout;
    std::array<std::uint8_t, wire::receive_size> buffer;
    while (true) {
        bool active = false;
        for (std::size_t i = 0; i < sockets_.size(); ++i) {
            const udp::Socket& s = sockets_[i];
            auto got = receive(s, buffer);
            if (!got) return zvk_core::fail(got.error());
            if (!*got) continue;
            // Set even for datagrams that are then dropped: while traffic comes, the passes follow
            // each other without the sleep.
            active = true;
            const udp::Received& r = **got;
            // A size above the buffer's marks a datagram that did not fit, and the span below must
            // not run past the buffer.
            if (r.size > buffer.size()) continue;
            auto decoded = wire::decode(std::span(buffer).first(r.size));
            if (!decoded) continue;
            if (const auto* q = std::get_if<wire::Query>(&decoded->message)) {
                if (limit_.allow(r.from, Steady::now()))
                    (void)send_message(s, r.from, 0, wire::About{version_, about_, q->number});
            } else if (const auto* h = std::get_if<wire::Hello>(&decoded->message)) {
                // A matching Hello is not answered here and does not count against the limit; the
                // caller answers it through welcome. Datagrams on later sockets stay pending until
                // the next poll.
                if (h->version == version_) return HostEvent{Joined{{h->request, r.from, i, h->token}}};
                // The limit holds back the event too: a greeting over it is neither refused nor
                // reported. The Bye carries the joiner's own token, as the joiner drops any other.
                if (!limit_.allow(r.from, Steady::now())) continue;
                (void)send_message(s, r.from, h->token,
                                   wire::Bye{fmt::format("the host plays version {}, you {}", version_, h->version)});
                return HostEvent{OtherBuild{h->version, r.from}};
            }
        }
        // Checked after the pass, so a time-out of zero still reads each socket once.
        if (Steady::now() >= deadline) return std::optional<HostEvent>{};
        if (!active) std::this_thread::sleep_for(idle_pass_sleep);
    }
}

void Host::punch(const udp::Address& to) {
    // Value 0 is a token that draw_token never gives, so a joiner's receive_from_peer drops this
    // ping; sending it is the whole point.
    const wire::Bytes ping = wire::encode(0, wire::Ping{0});
    if (to.ipv6()) {
        for (const auto& s : sockets_)
            if (is_v6(s)) {
                (void)s.send_to(ping, to);
                return;
            }
        return;
    }
    for (const auto& s : sockets_)
        if (!is_v6(s)) {
            (void)s.send_to(ping, to);
            return;
        }
    // No IPv4 socket: the first one is IPv6 and reaches an IPv4 target through its mapped form.
    if (!sockets_.empty()) (void)sockets_.front().send_to(ping, to.ipv4_mapped());
}

zvk_core::Result<Welcomed, Error> Host::welcome(Host host, const Joiner& joiner, wire::Bytes setup) {
    // The index counts only for the Host whose poll gave this joiner; one out of range fails as
    // EINVAL.
    if (joiner.socket >= host.sockets_.size())
        return zvk_core::fail(Error::io(std::error_code(EINVAL, std::system_category())));
    // The socket is moved out before the list is cleared; the other sockets go with the list,
    // which ends the hosting.
    Welcomed w{std::move(host.sockets_[joiner.socket]), std::move(setup), joiner.from, joiner.token};
    host.sockets_.clear();
    if (auto on = w.socket.set_nonblocking(false); !on) return zvk_core::fail(Error::io(on.error()));
    for (int i = 0; i < 3; ++i)
        if (auto sent = w.send(wire::Welcome{w.setup}); !sent) return zvk_core::fail(Error::io(sent.error()));
    return w;
}

udp::Result<std::size_t> Welcomed::send(const wire::Message& message) const {
    return send_message(socket, joiner, token, message);
}

zvk_core::Result<Session, Error> Welcomed::start(Welcomed w, std::uint64_t checksum, std::size_t frame_len,
                                                 std::optional<std::uint32_t> fixed_delay) {
    std::array<std::uint8_t, wire::receive_size> buffer;
    const auto io = [](const std::error_code& e) { return zvk_core::fail(Error::io(e)); };

    // Loading: the Welcome again until the joiner has built the match.
    if (auto set = w.socket.set_read_timeout(milliseconds(50)); !set) return io(set.error());
    const auto called = Steady::now();
    std::optional<Steady::time_point> sent;
    while (true) {
        const auto now = Steady::now();
        if (now - called >= loading_limit) return zvk_core::fail(Error::no_answer("the joiner's game to load the match"));
        // Reads give up after 50 ms, so this test comes round often enough to keep to the 250 ms
        // interval. The first pass sends at once.
        if (!sent || now - *sent >= welcome_interval) {
            if (auto s = w.send(wire::Welcome{w.setup}); !s) return io(s.error());
            sent = now;
        }
        auto got = receive_from_peer(w.socket, buffer, w.joiner, w.token);
        if (!got) return zvk_core::fail(got.error());
        if (!*got) continue;
        if (const auto* bye = std::get_if<wire::Bye>(&**got)) return zvk_core::fail(Error::refused(bye->reason));
        if (const auto* loaded = std::get_if<wire::Loaded>(&**got)) {
            if (loaded->checksum == checksum) break;
            // The joiner compares this reason with the same constant to report FilesDiffer. Three
            // copies, because the host stops listening afterwards.
            for (int i = 0; i < 3; ++i)
                if (auto s = w.send(wire::Bye{std::string(files_differ_reason)}); !s) return io(s.error());
            return zvk_core::fail(Error::files_differ());
        }
    }

    // Round trip: the slowest of five answered pings.
    if (auto set = w.socket.set_read_timeout(milliseconds(20)); !set) return io(set.error());
    std::optional<Duration> rtt;
    for (std::uint32_t n = 0; n < pings; ++n) {
        const auto at = Steady::now();
        if (auto s = w.send(wire::Ping{n}); !s) return io(s.error());
        // Each ping gets up to a second, so five lost ones cost about five seconds. A lost ping is
        // skipped; one answer in all is enough.
        while (Steady::now() - at < ping_limit) {
            auto got = receive_from_peer(w.socket, buffer, w.joiner, w.token);
            if (!got) return zvk_core::fail(got.error());
            const auto* pong = *got ? std::get_if<wire::Pong>(&**got) : nullptr;
            // A late answer to an earlier ping has another number and is passed over, or it would
            // make this round trip look too short. Answers after 40, 55 and 48 ms leave rtt at 55.
            if (pong && pong->number == n) {
                const Duration took = Steady::now() - at;
                rtt = std::max(rtt.value_or(Duration{}), took);
                break;
            }
        }
    }
    if (!rtt) return zvk_core::fail(Error::no_answer("the joiner's answer to a ping"));

    // Start carries the delay in one byte. Without the cap a fixed delay of 300 would reach the
    // joiner as 44 while the host played with 300.
    const std::uint32_t delay = std::min<std::uint32_t>(fixed_delay.value_or(delay_for(*rtt)), 255);
    for (int i = 0; i < 2; ++i)
        if (auto s = w.send(wire::Start{static_cast<std::uint8_t>(delay)}); !s) return io(s.error());
    // Start needs about half a round trip to arrive, so with an rtt of 60 ms the host waits 30 and
    // both sides begin at nearly the same moment.
    std::this_thread::sleep_for(*rtt / 2);
    const udp::Address joiner = w.joiner;
    const std::uint32_t token = w.token;
    return Session::create(std::move(w.socket), joiner, token, 0, lockstep::Lockstep::create(frame_len, delay),
                           steady_clock(), HostStart{*rtt, static_cast<std::uint8_t>(delay)});
}

}  // namespace zvk_net::session
