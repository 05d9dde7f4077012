// A running session fed the input's datagrams from its peer over loopback,
// with a hand-set clock moved by each record's step byte; it plays its
// side as the match runner does. Nothing the peer sends may crash it.
#include <cstdlib>

#include "fuzz/net_records.hpp"
#include "testing/manual_clock.hpp"
#include "zvk_net/session/session.hpp"

namespace {

using namespace zvk_net;

constexpr std::uint32_t token = 9;

struct Peer {
    udp::Socket socket;
    udp::Address address;
};

// Port 0 lets the system pick a free port; without non-blocking mode, `drain` would hang on an
// empty socket.
udp::Socket loopback() {
    auto s = udp::Socket::bind(udp::Address::loopback_v4(0));
    if (!s || !s->set_nonblocking(true)) std::abort();
    return std::move(*s);
}

// Made on the first call and kept for the whole process, so datagrams left from one input can
// still be queued at the next.
Peer& peer() {
    static Peer* p = [] {
        auto* peer = new Peer{loopback(), {}};
        peer->address = peer->socket.local_address().value();
        return peer;
    }();
    return *p;
}

void drain(const udp::Socket& s) {
    std::vector<std::uint8_t> buffer(wire::receive_size);
    for (int i = 0; i < 4096; ++i) {
        auto got = s.receive_from(buffer);
        if (!got || !*got) return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto records = zvk_fuzz::net_records({data, size});
    // The top bit of the first record's step byte also picks the side, so a host's first clock
    // move is at least 128 * 128 * 200 us, about 3.3 s.
    const bool host = size > 0 && (data[0] & 0x80);
    auto clock = std::make_shared<zvk_testing::ManualClock>();
    udp::Socket mine = loopback();
    // Read before `mine` is moved into the session.
    const udp::Address at = mine.local_address().value();
    Peer& p = peer();
    drain(p.socket);
    std::optional<session::HostStart> start;
    if (host) start = session::HostStart{std::chrono::milliseconds(60), 2};
    auto s = session::Session::create(std::move(mine), p.address, token, host ? 0 : 1,
                                      lockstep::Lockstep::create(36, 2), clock, start);
    const std::vector<std::uint8_t> frame(36, 1);
    for (const auto& r : records) {
        // Squaring gives both fine and long moves: step 1 is 200 us, step 255 about 13 s.
        clock->advance(std::chrono::microseconds(200) * (int{r.step} * r.step));
        (void)p.socket.send_to(r.datagram, at);
        s.poll();
        const auto& lock = s.lockstep();
        // At most one frame is added per record, and none once local input runs past the delay.
        if (lock.local_end() <= std::uint64_t{lock.ran()} + lock.delay()) s.input(frame);
        // `ready` is asked again before each tick, since running one uses up input.
        for (int i = 0; i < 8; ++i) {
            if (!s.ready()) break;
            s.ran(lock.ran());
        }
        (void)s.tick_length();
        if (s.end()) (void)s.end()->text();
        drain(p.socket);
    }
    return 0;
}
