#pragma once
// The other machine's address as the player typed it.

#include <cstdint>
#include <string_view>

#include "zvk_core/result.hpp"
#include "zvk_net/session/errors.hpp"
#include "zvk_net/udp.hpp"

namespace zvk_net::session {

// An address with port ("1.2.3.4:5", "[::1]:5"), an IP address alone
// (brackets allowed) with `default_port`, or a host name, with or without
// ":port", looked up (IPv4 answers first). NoMachine carries the trimmed
// text.
zvk_core::Result<udp::Address, Error> resolve(std::string_view text, std::uint16_t default_port);

}  // namespace zvk_net::session
