#pragma once
// The public address under which the internet sees a UDP socket: STUN
// Binding requests without authentication, answered by public servers.
// Runs on the caller's thread; the transaction counter is the only shared
// state.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zvk_net/clock.hpp"
#include "zvk_net/udp.hpp"

namespace zvk_net::stun {

inline constexpr std::uint32_t magic_cookie = 0x2112A442;
inline constexpr std::size_t header_size = 20;
// Requests go out again after this long without an answer.
inline constexpr Duration resend_interval = std::chrono::milliseconds(300);
inline constexpr Duration read_timeout = std::chrono::milliseconds(50);
inline constexpr std::size_t response_buffer = 576;

using TransactionId = std::array<std::uint8_t, 12>;

namespace transaction {
// Made IDs so far, in the whole process.
inline std::atomic<std::uint64_t> count{0};
}  // namespace transaction

// A fresh ID: the counter, the wall clock and the process id, mixed.
TransactionId make_transaction_id();

// The 20-byte Binding request.
std::array<std::uint8_t, header_size> binding_request(const TransactionId& id);

struct Answer {
    std::optional<udp::Address> address;  // the first server's answer
    bool symmetric = false;               // two servers saw two different ports
};

// Asks the servers in order until two have answered, each within
// `timeout`; the socket must be blocking. Never fails: problems only leave
// fewer answers. Only a datagram from the server asked, carrying the
// transaction ID sent to it, is an answer.
Answer public_address(udp::Socket& socket, const std::vector<std::string>& servers, Duration timeout);

// The mapped address of a Binding success response to `id`, or none.
std::optional<udp::Address> parse_response(std::span<const std::uint8_t> datagram, const TransactionId& id);

// An address attribute's value; `key` (cookie and transaction ID) for the
// XOR form.
std::optional<udp::Address> address(std::span<const std::uint8_t> value,
                                    const std::optional<std::array<std::uint8_t, 16>>& key);

}  // namespace zvk_net::stun
