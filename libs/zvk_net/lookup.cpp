/*
 * Turns text into ports, literal IP addresses and resolved socket addresses. lookup cuts its text
 * at the last colon, gives the tail to parse_port and the rest to the system resolver, then puts
 * the port on each address it returns; parse_ip stands apart and asks no resolver.
 */
#include "zvk_net/lookup.hpp"

#include <arpa/inet.h>
#include <netdb.h>

#include <cstring>
#include <string>

namespace zvk_net {

std::optional<std::uint16_t> parse_port(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    // Five characters keep n at 99,999 or less, so the sum cannot overflow before the range check;
    // "000080" is refused for its length.
    if (text.empty() || text.size() > 5) return std::nullopt;
    std::uint32_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (n > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(n);
}

std::optional<udp::Address> parse_ip(std::string_view text) {
    if (text.size() >= INET6_ADDRSTRLEN) return std::nullopt;
    // inet_pton needs a terminated string, which a string_view does not promise.
    const std::string s(text);
    in_addr v4{};
    if (inet_pton(AF_INET, s.c_str(), &v4) == 1) return udp::Address::v4(ntohl(v4.s_addr), 0);
    in6_addr v6{};
    if (inet_pton(AF_INET6, s.c_str(), &v6) == 1) return udp::Address::v6(v6, 0);
    return std::nullopt;
}

std::vector<udp::Address> lookup(std::string_view host_and_port) {
    // The last colon, so that "[::1]:80" gives "[::1]" and 80; the brackets come off below because
    // getaddrinfo expects "::1".
    const auto colon = host_and_port.rfind(':');
    if (colon == std::string_view::npos) return {};
    const auto port = parse_port(host_and_port.substr(colon + 1));
    std::string host(host_and_port.substr(0, colon));
    if (!port || host.empty()) return {};
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // With no socket type set, the resolver may list one address several times, once for each
    // type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return {};
    std::vector<udp::Address> out;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        sockaddr_storage storage{};
        std::memcpy(&storage, a->ai_addr, a->ai_addrlen);
        if (auto address = udp::Address::from(storage)) {
            address->set_port(*port);
            out.push_back(*address);
        }
    }
    freeaddrinfo(found);
    return out;
}

}  // namespace zvk_net
