/*
 * Splits plain http URLs into host, port and path, and resolves a reference against a base Url.
 * Both functions trim white space first, and join hands absolute references to parse, so the port
 * and bracket handling is written once.
 */
#include "zvk_net/upnp/url.hpp"

#include "zvk_core/text.hpp"
#include "zvk_net/lookup.hpp"

namespace zvk_net::upnp {
namespace {

constexpr std::string_view scheme = "http://";

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
    text = zvk_core::trim_white_space(text);
    if (!text.starts_with(scheme)) return std::nullopt;
    text.remove_prefix(scheme.size());
    const auto slash = text.find('/');
    std::string_view authority = text.substr(0, slash);
    Url url;
    url.path = slash == std::string_view::npos ? "/" : "/" + std::string(text.substr(slash + 1));
    const auto colon = authority.rfind(':');
    const auto bracket = authority.find(']');
    // With brackets, a colon marks a port only directly after "]". "[::1]:8080" has its last colon
    // at 5, behind the bracket, so 8080 is parsed; in "[::1]" the last colon is at 2, inside the
    // address, and the port stays 80.
    const bool has_port = colon != std::string_view::npos &&
                          (bracket == std::string_view::npos || (colon > 0 && authority[colon - 1] == ']'));
    if (has_port) {
        const auto port = parse_port(authority.substr(colon + 1));
        if (!port) return std::nullopt;
        url.port = *port;
        authority = authority.substr(0, colon);
    }
    while (!authority.empty() && (authority.front() == '[' || authority.front() == ']')) authority.remove_prefix(1);
    while (!authority.empty() && (authority.back() == '[' || authority.back() == ']')) authority.remove_suffix(1);
    url.host = authority;
    return url;
}

std::optional<Url> Url::join(const Url& base, std::string_view reference) {
    reference = zvk_core::trim_white_space(reference);
    if (reference.starts_with(scheme)) return parse(reference);
    Url url = base;
    url.path = reference.starts_with('/') ? std::string(reference) : "/" + std::string(reference);
    return url;
}

}  // namespace zvk_net::upnp
