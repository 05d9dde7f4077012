// A waiting host polled after each of the input's datagrams, sent to it
// over loopback from one of a few sources (the step byte picks which):
// queries, greetings of any build, noise. It must answer within its
// limit and hand over only a joiner whose Hello decoded.
#include <array>
#include <chrono>
#include <cstdlib>

#include "fuzz/net_records.hpp"
#include "zvk_net/session/host.hpp"

namespace {

using namespace zvk_net;

std::array<udp::Socket, 4>& sources() {
    static auto* s = [] {
        auto* all = new std::array<udp::Socket, 4>;
        for (auto& one : *all) {
            auto b = udp::Socket::bind(udp::Address::loopback_v4(0));
            if (!b || !b->set_nonblocking(true)) std::abort();
            one = std::move(*b);
        }
        return all;
    }();
    return *s;
}

std::size_t drain(const udp::Socket& s) {
    std::vector<std::uint8_t> buffer(wire::receive_size);
    std::size_t n = 0;
    for (int i = 0; i < 4096; ++i) {
        auto got = s.receive_from(buffer);
        if (!got || !*got) break;
        ++n;
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto host = session::Host::bind(0, "0.1.4/1");
    if (!host) return 0;
    const auto to = udp::Address::loopback_v4(host->port());
    auto& from = sources();
    std::size_t answers = 0;
    const auto began = std::chrono::steady_clock::now();
    for (const auto& r : zvk_fuzz::net_records({data, size})) {
        const udp::Socket& s = from[r.step & 3];
        (void)s.send_to(r.datagram, to);
        auto event = host->poll(Duration{0});
        if (!event) continue;
        if (*event) {
            if (const auto* joined = std::get_if<session::Joined>(&**event)) {
                auto decoded = wire::decode(r.datagram);
                if (!decoded || !std::holds_alternative<wire::Hello>(decoded->message)) __builtin_trap();
                if (joined->joiner.socket >= host->sockets().size()) __builtin_trap();
            }
        }
        for (const auto& one : from) answers += drain(one);
    }
    // Four sources, each answered at most once in any 100 ms.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    if (answers > 4 * (static_cast<std::size_t>(ms.count()) / 100 + 2)) __builtin_trap();
    return 0;
}
