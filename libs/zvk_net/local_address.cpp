/*
 * Finds the machine's own address by asking the system for a route. A UDP socket bound to the
 * wildcard address is connected to a public address from the settings, and its local end is read
 * back. The two public functions differ in the family and in which answers they refuse.
 */
#include "zvk_net/local_address.hpp"

#include <sys/socket.h>

#include "zvk_net/lookup.hpp"

namespace zvk_net {
namespace {

std::optional<udp::Address> routed_from(const udp::Address& any, const std::string& towards) {
    auto target = parse_ip(towards);
    if (!target || target->family() != any.family()) return std::nullopt;
    target->set_port(53);
    auto socket = udp::Socket::bind(any);
    if (!socket) return std::nullopt;
    if (::connect(socket->fd(), target->raw(), target->raw_size()) != 0) return std::nullopt;
    auto local = socket->local_address();
    if (!local || local->family() != any.family()) return std::nullopt;
    // The port was picked for this socket alone. Clearing it also makes the comparison with
    // `any_v4(0)` in `lan_ipv4` work.
    local->set_port(0);
    return *local;
}

}  // namespace

std::optional<udp::Address> lan_ipv4(const NetSettings& settings) {
    auto local = routed_from(udp::Address::any_v4(0), settings.public_ipv4);
    if (!local || *local == udp::Address::any_v4(0)) return std::nullopt;
    return local;
}

std::optional<udp::Address> global_ipv6(const NetSettings& settings) {
    auto local = routed_from(udp::Address::any_v6(0), settings.public_ipv6);
    if (!local) return std::nullopt;
    const auto* in = reinterpret_cast<const sockaddr_in6*>(local->raw());
    // Keeps the top three bits, which must be 001: first bytes 0x20 to 0x3F pass, while a
    // link-local 0xFE gives 0xE0 and is refused.
    if ((in->sin6_addr.s6_addr[0] & 0xE0) != 0x20) return std::nullopt;
    return local;
}

}  // namespace zvk_net
