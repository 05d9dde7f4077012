#pragma once
// Reading a router's device description and SOAP answers: one element's
// text at a time, by local name, which is all these documents need.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zvk_net/upnp/url.hpp"

namespace zvk_net::upnp {

// The WAN connection services that map ports, best first.
inline constexpr std::array<std::string_view, 3> wan_services = {
    "urn:schemas-upnp-org:service:WANIPConnection:2",
    "urn:schemas-upnp-org:service:WANIPConnection:1",
    "urn:schemas-upnp-org:service:WANPPPConnection:1",
};
inline constexpr std::string_view gateway_device = "urn:schemas-upnp-org:device:InternetGatewayDevice:1";

// The trimmed text of the first element whose local name is `name` (any
// prefix), up to its closing tag; none when absent, self-closing or not
// closed.
std::optional<std::string> tag(std::string_view text, std::string_view name);

struct Service {
    std::string type;
    Url control;
    bool operator==(const Service&) const = default;
};

// The best WAN service of a description read from `description_url`,
// its control URL joined to URLBase or to that URL.
std::optional<Service> find_service(std::string_view description, const Url& description_url);

}  // namespace zvk_net::upnp
