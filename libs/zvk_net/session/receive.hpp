#pragma once
// Reading one datagram for the set-up, the running session and the lobby.

#include <cstdint>
#include <optional>
#include <span>

#include "zvk_core/result.hpp"
#include "zvk_net/session/errors.hpp"
#include "zvk_net/udp.hpp"
#include "zvk_net/wire.hpp"

namespace zvk_net::session {

// One datagram into `buffer` (wire::receive_size bytes): its length and
// sender, or none when the socket would block or its read time-out passed.
// A "connection reset" (an earlier datagram's port was closed) says nothing
// about this socket: it is swallowed and the read repeated. A length above
// the buffer's size means the datagram did not arrive whole.
zvk_core::Result<std::optional<udp::Received>, Error> receive(const udp::Socket& socket,
                                                              std::span<std::uint8_t> buffer);

// A datagram comes from the peer when its source has the peer's family and
// equal address and port (for IPv6 also equal flow information and scope).
inline bool same_address(const udp::Address& source, const udp::Address& peer) { return source == peer; }

// One `receive` for the set-up: the message when a whole datagram came
// from `peer` with `token` as its header value and decoded; none for
// anything else (nothing pending, a stranger, another session, noise).
zvk_core::Result<std::optional<wire::Message>, Error> receive_from_peer(const udp::Socket& socket,
                                                                        std::span<std::uint8_t> buffer,
                                                                        const udp::Address& peer,
                                                                        std::uint32_t token);

}  // namespace zvk_net::session
