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
        if (got.error() != std::error_code(ECONNRESET, std::system_category()))
            return zvk_core::fail(Error::io(got.error()));
    }
    return std::optional<udp::Received>{};
}

}  // namespace zvk_net::session
