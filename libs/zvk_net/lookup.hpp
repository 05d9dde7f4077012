#pragma once
// Host names to socket addresses through the system's resolver.

#include <optional>
#include <string_view>
#include <vector>

#include "zvk_net/udp.hpp"

namespace zvk_net {

// "name:port" looked up: every address, in the resolver's order; empty
// when the text has no port of digits (an optional "+" allowed, not above
// 65,535) or the look-up fails.
std::vector<udp::Address> lookup(std::string_view host_and_port);

// A decimal port: digits only after an optional "+", at most 65,535.
std::optional<std::uint16_t> parse_port(std::string_view text);

// An IP address written out (IPv4 dotted, IPv6 without brackets); port 0.
std::optional<udp::Address> parse_ip(std::string_view text);

}  // namespace zvk_net
