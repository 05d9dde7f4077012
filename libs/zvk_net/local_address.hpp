#pragma once
// This machine's own addresses as other machines reach them: the one the
// system routes towards a public address from. Connecting a UDP socket
// sends nothing, so these never leave the machine.

#include <optional>

#include "zvk_net/settings.hpp"
#include "zvk_net/udp.hpp"

namespace zvk_net {

// The local-network IPv4 address (port 0), or none.
std::optional<udp::Address> lan_ipv4(const NetSettings& settings = NetSettings::standard());

// A global unicast IPv6 address (2000::/3, port 0), or none.
std::optional<udp::Address> global_ipv6(const NetSettings& settings = NetSettings::standard());

}  // namespace zvk_net
