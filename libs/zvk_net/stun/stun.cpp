/*
 * Asks STUN servers in turn which address and port they see for the caller's socket.
 * public_address looks up each server and hands it to ask, which sends a request under a fresh
 * transaction ID, repeats it while waiting and gives datagrams from that server to parse_response.
 * That checks the header and ID and walks the attributes, while address decodes a single value.
 * Failures on the way come back as an empty optional, so a bad server or datagram costs one answer
 * and not the whole call.
 */
#include "zvk_net/stun/stun.hpp"

#include <unistd.h>

#include <chrono>
#include <cstring>

#include "zvk_net/lookup.hpp"

namespace zvk_net::stun {
namespace {

constexpr std::uint16_t binding_success = 0x0101;
constexpr std::uint16_t mapped_address = 0x0001;
constexpr std::uint16_t xor_mapped_address = 0x0020;

// Each step can be undone, so different inputs give different results; 0 stays 0.
std::uint64_t fmix64(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

std::uint16_t be16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

// Bytes are widened before the shift, as b[at] << 24 in int could reach the sign bit. The caller
// checks the range.
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

std::uint64_t wall_nanoseconds() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    return ns < 0 ? 0 : static_cast<std::uint64_t>(ns);
}

// One server: its answer within the time-out, or none.
std::optional<udp::Address> ask(udp::Socket& socket, const udp::Address& to, Duration timeout) {
    const TransactionId id = make_transaction_id();
    const auto request = binding_request(id);
    if (!socket.set_read_timeout(read_timeout)) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<std::chrono::steady_clock::time_point> sent;
    std::array<std::uint8_t, response_buffer> buffer;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto now = std::chrono::steady_clock::now();
        // With a time-out of 400 ms, requests go out at about 0 and 300 ms. They share one ID, so
        // a late answer to the first still counts.
        if (!sent || now - *sent >= resend_interval) {
            (void)socket.send_to(request, to);
            sent = now;
        }
        auto got = socket.receive_from(buffer);
        if (!got || !*got) continue;
        const auto& r = **got;
        // The size must be checked before first(r.size), which is undefined past the buffer.
        if (!(r.from == to) || r.size > buffer.size()) continue;
        if (auto mapped = parse_response(std::span(buffer).first(r.size), id)) return mapped;
    }
    return std::nullopt;
}

}  // namespace

TransactionId make_transaction_id() {
    // Each call gets its own number on any thread; relaxed order is enough, as no other data hangs
    // on it. The process id below separates processes whose counters are equal.
    const std::uint64_t n = transaction::count.fetch_add(1, std::memory_order_relaxed);
    const std::uint64_t a = fmix64(n ^ 0x9e3779b97f4a7c15ULL);
    const std::uint64_t b = fmix64(wall_nanoseconds() ^ (a << 1));
    const std::uint64_t c = fmix64(static_cast<std::uint64_t>(::getpid()) ^ b ^ n);
    const std::uint32_t words[3] = {static_cast<std::uint32_t>(a ^ (c >> 32)), static_cast<std::uint32_t>(b),
                                    static_cast<std::uint32_t>(c ^ (a >> 32))};
    TransactionId id{};
    for (int w = 0; w < 3; ++w)
        for (int i = 0; i < 4; ++i) id[w * 4 + i] = static_cast<std::uint8_t>(words[w] >> (24 - 8 * i));
    return id;
}

std::array<std::uint8_t, header_size> binding_request(const TransactionId& id) {
    // Type 1, length 0 for no attributes, then the cookie; the ID fills the last 12 bytes.
    std::array<std::uint8_t, header_size> r{0x00, 0x01, 0x00, 0x00, 0x21, 0x12, 0xA4, 0x42};
    std::memcpy(&r[8], id.data(), id.size());
    return r;
}

Answer public_address(udp::Socket& socket, const std::vector<std::string>& servers, Duration timeout) {
    const auto local = socket.local_address();
    const bool v4 = !local || !local->ipv6();
    std::vector<udp::Address> answers;
    for (const auto& server : servers) {
        if (answers.size() >= 2) break;
        std::optional<udp::Address> target;
        for (const auto& a : lookup(server))
            if (!a.ipv6()) {
                target = a;
                break;
            }
        if (!target) continue;
        // An IPv6 socket reaches an IPv4 server by its mapped form. ask compares senders with this
        // same form.
        const udp::Address to = v4 ? *target : target->ipv4_mapped();
        if (auto got = ask(socket, to, timeout)) answers.push_back(*got);
    }
    Answer out;
    if (!answers.empty()) out.address = answers[0];
    // A single answer leaves nothing to compare, so it counts as not symmetric.
    out.symmetric = answers.size() == 2 && answers[0].port() != answers[1].port();
    return out;
}

std::optional<udp::Address> parse_response(std::span<const std::uint8_t> d, const TransactionId& id) {
    if (d.size() < header_size) return std::nullopt;
    if (be16(d, 0) != binding_success || be32(d, 4) != magic_cookie) return std::nullopt;
    if (std::memcmp(&d[8], id.data(), id.size()) != 0) return std::nullopt;
    const std::size_t length = be16(d, 2);
    // The header check above keeps this subtraction from wrapping.
    if (length > d.size() - header_size) return std::nullopt;
    std::array<std::uint8_t, 16> key{};
    std::memcpy(key.data(), &d[4], 16);
    const auto message = d.subspan(header_size, length);
    std::optional<udp::Address> plain, xored;
    for (std::size_t at = 0; at + 4 <= message.size();) {
        const std::uint16_t type = be16(message, at);
        const std::size_t size = be16(message, at + 2);
        const std::size_t value_at = at + 4;
        // Subtracting avoids overflow, and one overlong attribute discards the whole response,
        // earlier values included.
        if (size > message.size() - value_at) return std::nullopt;
        const auto value = message.subspan(value_at, size);
        if (type == mapped_address && !plain) plain = address(value, std::nullopt);
        if (type == xor_mapped_address && !xored) xored = address(value, key);
        // Values are padded to four bytes: size 3 advances by 4, size 8 by 8. Passing the end just
        // ends the loop.
        at = value_at + (size + 3) / 4 * 4;
    }
    return xored ? xored : plain;
}

std::optional<udp::Address> address(std::span<const std::uint8_t> value,
                                    const std::optional<std::array<std::uint8_t, 16>>& key) {
    if (value.size() < 4) return std::nullopt;
    const std::uint8_t family = value[1];
    std::uint16_t port = be16(value, 2);
    // The port is masked with the cookie's upper half: 1111 is 0x0457 and travels as 0x2545.
    if (key) port ^= 0x2112;
    std::array<std::uint8_t, 16> ip{};
    const std::size_t count = family == 1 ? 4 : family == 2 ? 16 : 0;
    if (count == 0 || value.size() < 4 + count) return std::nullopt;
    // IPv4 uses only the key's first four bytes, the cookie; IPv6 uses the transaction ID as well.
    for (std::size_t i = 0; i < count; ++i) ip[i] = value[4 + i] ^ (key ? (*key)[i] : 0);
    if (family == 1) return udp::Address::v4(be32(ip, 0), port);
    in6_addr v6{};
    std::memcpy(v6.s6_addr, ip.data(), 16);
    return udp::Address::v6(v6, port);
}

}  // namespace zvk_net::stun
