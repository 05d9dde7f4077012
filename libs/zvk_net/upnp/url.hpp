#pragma once
// The plain "http://" URLs a router names: its description and control
// points.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zvk_net::upnp {

struct Url {
    std::string host;  // without brackets
    std::string path;  // starts with "/"
    std::uint16_t port = 80;

    static std::optional<Url> parse(std::string_view text);
    // `reference` absolute, or a path on `base`'s host and port.
    static std::optional<Url> join(const Url& base, std::string_view reference);
    bool operator==(const Url&) const = default;
};

}  // namespace zvk_net::upnp
