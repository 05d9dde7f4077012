/*
 * Forwards datagrams between two endpoints through one loopback socket facing each. The pump reads
 * both sockets; take counts each accepted datagram and either discards it or queues copies with a
 * due time; the pump then sends what has fallen due. The random choices share one generator state,
 * so adding or removing a draw changes the later ones.
 */
#include "testing/udp_relay.hpp"

#include <algorithm>

#include "zvk_net/wire.hpp"

namespace zvk_testing {
namespace {

using zvk_net::udp::Address;
using zvk_net::udp::Socket;

zvk_net::udp::Result<std::pair<Socket, Address>> bind_loopback(bool v6) {
    // Port 0 lets the system pick a free port, so the real address can only be asked for after the
    // bind. Non-blocking mode lets the pump stop reading when nothing is pending.
    auto s = Socket::bind(v6 ? Address::loopback_v6(0) : Address::loopback_v4(0));
    if (!s) return zvk_core::fail(s.error());
    auto at = s->local_address();
    if (!at) return zvk_core::fail(at.error());
    if (auto nb = s->set_nonblocking(true); !nb) return zvk_core::fail(nb.error());
    return std::pair{std::move(*s), *at};
}

std::uint64_t splitmix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

zvk_net::udp::Result<UdpRelay> UdpRelay::open(Address a, Address b, RelayRates rates, std::uint64_t seed,
                                              std::shared_ptr<const zvk_net::Clock> clock) {
    UdpRelay r;
    for (int side = 0; side < 2; ++side) {
        auto bound = bind_loopback((side == A ? a : b).ipv6());
        if (!bound) return zvk_core::fail(bound.error());
        r.sockets_[side] = std::move(bound->first);
        r.near_[side] = bound->second;
    }
    r.far_ = {a, b};
    r.rates_ = rates;
    r.rng_ = seed;
    r.clock_ = std::move(clock);
    return r;
}

// The top 53 bits give a value from 0 up to but not including 1, so a rate of 0 never fires and a
// rate of 1 always does.
double UdpRelay::chance() { return static_cast<double>(splitmix(rng_) >> 11) * 0x1.0p-53; }

zvk_net::Duration UdpRelay::delay() {
    const auto span = static_cast<std::uint64_t>(rates_.max_delay.count());
    if (span == 0) return {};
    return zvk_net::Duration(static_cast<zvk_net::Duration::rep>(splitmix(rng_) % (span + 1)));
}

void UdpRelay::take(Side from, std::vector<std::uint8_t> bytes, zvk_net::Instant now) {
    const auto decoded = zvk_net::wire::decode(bytes);
    const std::uint8_t kind = decoded ? zvk_net::wire::kind_of(decoded->message) : 0;
    seen_[from][kind] += 1;
    // The datagram already counts as seen, so losses show as the gap between seen_ and passed_.
    // While cut, no random number is drawn, and losses here do not use up drop_next_.
    if (cut_ || chance() < rates_.drop) return;
    if (drop_next_[kind] > 0) {
        drop_next_[kind] -= 1;
        return;
    }
    const Side to = from == A ? B : A;
    const int copies = chance() < rates_.duplicate ? 2 : 1;
    // Each copy draws its own delay, so duplicates can arrive apart.
    for (int c = 0; c < copies; ++c) queue_.push_back({now + delay(), order_++, to, kind, bytes});
}

void UdpRelay::pump() {
    const zvk_net::Instant now = clock_->now();
    std::vector<std::uint8_t> buffer(zvk_net::wire::receive_size);
    for (int side = 0; side < 2; ++side) {
        // Bounded, so that a flood cannot keep the test here.
        for (int reads = 0; reads < 4096; ++reads) {
            auto got = sockets_[side].receive_from(buffer);
            if (!got || !*got) break;
            if (!((*got)->from == far_[side])) continue;
            const std::size_t n = std::min((*got)->size, buffer.size());
            take(static_cast<Side>(side), {buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n)}, now);
        }
    }
    // Sorting puts the due entries in front, where one find and one erase can deal with them. An
    // entry due exactly now goes out, so an undelayed datagram passes within a single pump.
    std::stable_sort(queue_.begin(), queue_.end(),
                     [](const Pending& x, const Pending& y) { return x.due < y.due || (x.due == y.due && x.order < y.order); });
    auto due_end = std::find_if(queue_.begin(), queue_.end(), [&](const Pending& p) { return p.due > now; });
    // Sending from the socket that faces the receiver keeps the source address the one that
    // endpoint talks to. The count goes under the sender's side, to match seen_.
    for (auto it = queue_.begin(); it != due_end; ++it) {
        (void)sockets_[it->to].send_to(it->bytes, far_[it->to]);
        passed_[it->to == A ? B : A][it->kind] += 1;
    }
    queue_.erase(queue_.begin(), due_end);
}

}  // namespace zvk_testing
