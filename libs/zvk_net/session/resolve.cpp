/*
 * Turns typed text into one socket address by trying three readings in turn, the strictest first.
 * An address with its port wins, then an IP address alone, and what is left goes to `lookup` as a
 * host name. That order keeps literal addresses away from the look-up, and the trimmed text serves
 * all three steps and the error.
 */
#include "zvk_net/session/resolve.hpp"

#include <algorithm>
#include <string>

#include "zvk_core/text.hpp"
#include "zvk_net/lookup.hpp"

namespace zvk_net::session {
namespace {

// Plain digits, as a socket address writes its port.
std::optional<std::uint16_t> digits_port(std::string_view s) {
    // A leading '+' is turned away before `parse_port` sees it.
    if (s.empty() || s.front() == '+') return std::nullopt;
    return parse_port(s);
}

// "a.b.c.d:port" or "[v6]:port".
std::optional<udp::Address> socket_address(std::string_view s) {
    const auto colon = s.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto port = digits_port(s.substr(colon + 1));
    if (!port) return std::nullopt;
    std::string_view host = s.substr(0, colon);
    const bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
    if (bracketed) host = host.substr(1, host.size() - 2);
    auto ip = parse_ip(host);
    // IPv6 must have brackets and IPv4 must not. For "fe80::1:5" the last group could be a port,
    // so it is refused here and `resolve` reads the whole text as an address with the default
    // port.
    if (!ip || ip->ipv6() != bracketed) return std::nullopt;
    ip->set_port(*port);
    return ip;
}

bool ends_with_port(std::string_view s) {
    const auto colon = s.rfind(':');
    return colon != std::string_view::npos && parse_port(s.substr(colon + 1)).has_value();
}

}  // namespace

zvk_core::Result<udp::Address, Error> resolve(std::string_view text, std::uint16_t default_port) {
    const std::string_view trimmed = zvk_core::trim_white_space(text);
    if (auto a = socket_address(trimmed)) return *a;
    std::string_view bare = trimmed;
    while (bare.starts_with('[')) bare.remove_prefix(1);
    while (bare.ends_with(']')) bare.remove_suffix(1);
    if (auto ip = parse_ip(bare)) {
        ip->set_port(default_port);
        return *ip;
    }
    const std::string name = ends_with_port(trimmed) ? std::string(trimmed)
                                                     : std::string(trimmed) + ":" + std::to_string(default_port);
    auto found = lookup(name);
    // A stable sort moves IPv4 to the front and keeps the look-up's own order within each family.
    std::stable_sort(found.begin(), found.end(),
                     [](const udp::Address& a, const udp::Address& b) { return !a.ipv6() && b.ipv6(); });
    if (found.empty()) return zvk_core::fail(Error::no_machine(std::string(trimmed)));
    return found.front();
}

}  // namespace zvk_net::session
