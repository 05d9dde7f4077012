/*
 * Reads one datagram and, for a known peer, filters and decodes it. receive retries past
 * connection resets and turns other failures into Io errors; receive_from_peer returns a message
 * only if sender, size, encoding and token all fit. An empty result covers both silence and a
 * dropped datagram, so callers loop and keep their own deadlines.
 */
#include "zvk_net/session/receive.hpp"

#include <cerrno>

namespace zvk_net::session {
namespace {

// Resets come one per closed port that was sent to; a burst this long
// reads as nothing pending, so that no peer can hold the caller here.
constexpr int max_resets = 64;

}  // namespace

zvk_core::Result<std::optional<udp::Received>, Error> receive(const udp::Socket& socket,
                                                              std::span<std::uint8_t> buffer) {
    for (int resets = 0; resets < max_resets; ++resets) {
        auto got = socket.receive_from(buffer);
        if (got) return *got;
        // A reset reports an earlier send to a closed port, not a broken socket, so the read is
        // tried again.
        if (got.error() != std::error_code(ECONNRESET, std::system_category()))
            return zvk_core::fail(Error::io(got.error()));
    }
    return std::optional<udp::Received>{};
}

zvk_core::Result<std::optional<wire::Message>, Error> receive_from_peer(const udp::Socket& socket,
                                                                        std::span<std::uint8_t> buffer,
                                                                        const udp::Address& peer,
                                                                        std::uint32_t token) {
    auto got = receive(socket, buffer);
    if (!got) return zvk_core::fail(got.error());
    if (!*got) return std::optional<wire::Message>{};
    const udp::Received& r = **got;
    // The size must be checked before first() below, which may not reach past the buffer.
    if (!same_address(r.from, peer) || r.size > buffer.size()) return std::optional<wire::Message>{};
    auto decoded = wire::decode(buffer.first(r.size));
    if (!decoded || decoded->value != token) return std::optional<wire::Message>{};
    return std::optional<wire::Message>{std::move(decoded->message)};
}

}  // namespace zvk_net::session
