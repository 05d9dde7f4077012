#pragma once
// The joining side of an online match: greets the host, receives the
// match set-up and, once the caller has built the match, starts play as
// seat 1 when the host says so. Used from one thread; the socket blocks
// with short read time-outs, so every call ends within its own limit.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_core/result.hpp"
#include "zvk_net/clock.hpp"
#include "zvk_net/session/errors.hpp"
#include "zvk_net/session/session.hpp"
#include "zvk_net/settings.hpp"
#include "zvk_net/stun/stun.hpp"
#include "zvk_net/udp.hpp"
#include "zvk_net/wire.hpp"

namespace zvk_net::session {

inline constexpr Duration hello_interval = std::chrono::milliseconds(250);
inline constexpr Duration start_limit = std::chrono::seconds(90);

// The joiner's token for this process and moment; never 0.
std::uint32_t draw_token(std::uint64_t process_id, std::uint64_t unix_nanoseconds);

struct Joining {
    udp::Address host;
    udp::Socket socket;  // of the host's family, blocking
    std::uint32_t token = 0;

    static zvk_core::Result<Joining, Error> bind(std::string_view address, std::uint16_t default_port);
    stun::Answer public_address(Duration timeout_per_server,
                                const std::vector<std::string>& servers = NetSettings::standard().stun_servers);
    udp::Result<std::size_t> send(const wire::Message& message) const;
    // Greets the host every 250 ms until it sends the set-up or refuses.
    zvk_core::Result<wire::Bytes, Error> hello(std::string_view version, const wire::Bytes& request,
                                               Duration timeout);
    // Says Loaded every 250 ms, answers the host's pings, and starts play
    // on its Start.
    static zvk_core::Result<Session, Error> ready(Joining joining, std::uint64_t checksum, std::size_t frame_len);
};

}  // namespace zvk_net::session
