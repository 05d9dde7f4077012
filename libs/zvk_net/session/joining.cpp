/*
 * Runs the joiner's half of the handshake over one socket. bind resolves the host and draws the
 * token, hello repeats the greeting until a Welcome brings the set-up, and ready repeats Loaded
 * until Start arrives, then hands the socket to a Session. The token goes out with each message
 * and must come back on each reply, which tells this attempt's datagrams from strays.
 */
#include "zvk_net/session/joining.hpp"

#include <unistd.h>

#include <array>
#include <chrono>

#include "zvk_net/lockstep.hpp"
#include "zvk_net/session/receive.hpp"
#include "zvk_net/session/resolve.hpp"

namespace zvk_net::session {
namespace {

using Steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

}  // namespace

std::uint32_t draw_token(std::uint64_t process_id, std::uint64_t unix_nanoseconds) {
    // The process id fills the upper half, so two processes starting at the same nanosecond still
    // mix different values.
    std::uint64_t x = (process_id << 32) ^ unix_nanoseconds;
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    // Folds the upper bits into the lower 32 before the cut, as the cut alone would lose them.
    const auto token = static_cast<std::uint32_t>(x ^ (x >> 33));
    // Keeps 0 free, the value the host puts on datagrams outside a session; draw_token(0, 0), for
    // one, mixes to 0 and gives 1.
    return token == 0 ? 1 : token;
}

zvk_core::Result<Joining, Error> Joining::bind(std::string_view address, std::uint16_t default_port) {
    auto host = resolve(address, default_port);
    if (!host) return zvk_core::fail(host.error());
    // The family must match the host's for send_to to reach it; port 0 lets the system choose.
    auto socket = udp::Socket::bind(host->ipv6() ? udp::Address::any_v6(0) : udp::Address::any_v4(0));
    if (!socket) return zvk_core::fail(Error::io(socket.error()));
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    // A clock set before 1970 counts as 0, since the cast would turn a negative count into a huge
    // one.
    const std::uint32_t token =
        draw_token(static_cast<std::uint64_t>(::getpid()), ns < 0 ? 0 : static_cast<std::uint64_t>(ns));
    return Joining{*host, std::move(*socket), token};
}

stun::Answer Joining::public_address(Duration timeout_per_server, const std::vector<std::string>& servers) {
    // Asks through the socket that will greet the host, so the address learned is the one the host
    // can punch towards. The read time-out is cleared afterwards; hello and ready set their own.
    auto answer = stun::public_address(socket, servers, timeout_per_server);
    (void)socket.set_read_timeout(std::nullopt);
    return answer;
}

udp::Result<std::size_t> Joining::send(const wire::Message& message) const {
    return socket.send_to(wire::encode(token, message), host);
}

zvk_core::Result<wire::Bytes, Error> Joining::hello(std::string_view version, const wire::Bytes& request,
                                                    Duration timeout) {
    // The token is also inside the Hello, where the host's poll reads it for its replies.
    const wire::Message greeting = wire::Hello{std::string(version), token, request};
    if (auto set = socket.set_read_timeout(milliseconds(50)); !set) return zvk_core::fail(Error::io(set.error()));
    std::array<std::uint8_t, wire::receive_size> buffer;
    const auto called = Steady::now();
    std::optional<Steady::time_point> sent;
    while (true) {
        const auto now = Steady::now();
        if (now - called > timeout)
            return zvk_core::fail(Error::no_answer("the host (is it hosting, and can its port be reached?)"));
        if (!sent || now - *sent >= hello_interval) {
            if (auto s = send(greeting); !s) return zvk_core::fail(Error::io(s.error()));
            sent = now;
        }
        auto got = receive_from_peer(socket, buffer, host, token);
        if (!got) return zvk_core::fail(got.error());
        // Empty means a time-out or a datagram that was dropped, so the loop goes back to its
        // clock and resends when due.
        if (!*got) continue;
        // The host sends several Welcomes; copies still pending are passed over by ready, which
        // has no case for them.
        if (const auto* w = std::get_if<wire::Welcome>(&**got)) return w->setup;
        if (const auto* bye = std::get_if<wire::Bye>(&**got)) return zvk_core::fail(Error::refused(bye->reason));
    }
}

zvk_core::Result<Session, Error> Joining::ready(Joining j, std::uint64_t checksum, std::size_t frame_len) {
    if (auto set = j.socket.set_read_timeout(milliseconds(5)); !set) return zvk_core::fail(Error::io(set.error()));
    std::array<std::uint8_t, wire::receive_size> buffer;
    const auto called = Steady::now();
    std::optional<Steady::time_point> sent;
    while (true) {
        const auto now = Steady::now();
        if (now - called > start_limit) return zvk_core::fail(Error::no_answer("the host to start"));
        if (!sent || now - *sent >= hello_interval) {
            if (auto s = j.send(wire::Loaded{checksum}); !s) return zvk_core::fail(Error::io(s.error()));
            sent = now;
        }
        auto got = receive_from_peer(j.socket, buffer, j.host, j.token);
        if (!got) return zvk_core::fail(got.error());
        if (!*got) continue;
        // The delay comes from the host, so both Lockstep objects are made with the same one.
        if (const auto* start = std::get_if<wire::Start>(&**got)) {
            const udp::Address host = j.host;
            const std::uint32_t token = j.token;
            return Session::create(std::move(j.socket), host, token, 1,
                                   lockstep::Lockstep::create(frame_len, start->delay), steady_clock());
        }
        // Answers with the ping's own number, by which the host matches it to the ping it is
        // timing.
        if (const auto* ping = std::get_if<wire::Ping>(&**got)) {
            if (auto s = j.send(wire::Pong{ping->number}); !s) return zvk_core::fail(Error::io(s.error()));
        } else if (const auto* bye = std::get_if<wire::Bye>(&**got)) {
            // The reason's exact text is the signal here, so both sides must share the constant.
            if (bye->reason == files_differ_reason) return zvk_core::fail(Error::files_differ());
            return zvk_core::fail(Error::refused(bye->reason));
        }
    }
}

}  // namespace zvk_net::session
