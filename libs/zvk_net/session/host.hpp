#pragma once
// The waiting side of an online match: binds the game's port, answers the
// launcher's lobby queries, punches towards joiners, greets the first
// joiner of the same build and leads the set-up to a running session.
// Used from one thread; the launcher's punch requests reach it between
// polls.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zvk_core/result.hpp"
#include "zvk_net/clock.hpp"
#include "zvk_net/session/answer_limit.hpp"
#include "zvk_net/session/errors.hpp"
#include "zvk_net/session/session.hpp"
#include "zvk_net/settings.hpp"
#include "zvk_net/stun/stun.hpp"
#include "zvk_net/udp.hpp"
#include "zvk_net/wire.hpp"

namespace zvk_net::session {

// A joiner of the same build, as its Hello came.
struct Joiner {
    wire::Bytes request;
    udp::Address from;
    std::size_t socket = 0;  // index into the host's sockets
    std::uint32_t token = 0;
};

struct Joined {
    Joiner joiner;
};
// A joiner of another build, already refused.
struct OtherBuild {
    std::string version;
    udp::Address from;
};
using HostEvent = std::variant<Joined, OtherBuild>;

// Between the set-up's datagrams.
inline constexpr Duration welcome_interval = std::chrono::milliseconds(250);
inline constexpr Duration loading_limit = std::chrono::seconds(90);
inline constexpr Duration ping_limit = std::chrono::seconds(1);
inline constexpr int pings = 5;
inline constexpr Duration idle_pass_sleep = std::chrono::milliseconds(5);

// After `welcome`: the one socket kept, blocking.
struct Welcomed {
    udp::Socket socket;
    wire::Bytes setup;
    udp::Address joiner;
    std::uint32_t token = 0;

    udp::Result<std::size_t> send(const wire::Message& message) const;
    // Waits for the joiner's Loaded, measures the round trip with five
    // pings, fixes the delay (at most 255) and starts play as seat 0.
    static zvk_core::Result<Session, Error> start(Welcomed welcomed, std::uint64_t checksum, std::size_t frame_len,
                                                  std::optional<std::uint32_t> fixed_delay);
};

class Host {
public:
    // One IPv6 socket serving both families, or IPv4 and IPv6 sockets on
    // the same port (port 0: the system's choice), non-blocking.
    static zvk_core::Result<Host, Error> bind(std::uint16_t port, std::string version);

    void set_about(wire::Bytes about) { about_ = std::move(about); }
    std::uint16_t port() const;
    bool ipv6() const;
    const std::vector<udp::Socket>& sockets() const { return sockets_; }
    // The STUN query on the first IPv4 socket (else the first one).
    stun::Answer public_address(Duration timeout_per_server,
                                const std::vector<std::string>& servers = NetSettings::standard().stun_servers);
    // Reads every socket until a joiner comes or the time-out passes (one
    // pass at least). Strangers' queries and other builds' greetings are
    // answered within the AnswerLimit; one over it is dropped unseen.
    zvk_core::Result<std::optional<HostEvent>, Error> poll(Duration timeout);
    // One hole-punching datagram; errors are ignored.
    void punch(const udp::Address& to);
    // Keeps the joiner's socket and sends the Welcome three times.
    static zvk_core::Result<Welcomed, Error> welcome(Host host, const Joiner& joiner, wire::Bytes setup);

private:
    Host() = default;
    std::vector<udp::Socket> sockets_;
    std::string version_;
    wire::Bytes about_;
    AnswerLimit limit_;
};

}  // namespace zvk_net::session
