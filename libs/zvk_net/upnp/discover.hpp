#pragma once
// Finding the network's internet gateways with SSDP: search requests to
// the multicast group, description locations from the answers.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_net/clock.hpp"
#include "zvk_net/settings.hpp"
#include "zvk_net/udp.hpp"
#include "zvk_net/upnp/url.hpp"

namespace zvk_net::upnp {

inline constexpr Duration search_interval = std::chrono::milliseconds(700);
// Once a router has answered, the others get this long.
inline constexpr Duration answer_grace = std::chrono::milliseconds(300);
// A home network has one or two routers; more is noise.
inline constexpr std::size_t max_locations = 8;

// The search request for one target, its lines ended by CR LF as HTTP
// over UDP has them (routers drop a search with bare line feeds).
std::string search_request(std::string_view target);

// The parsed value of an answer's first "location" header, if it parses.
std::optional<Url> location_of(std::string_view answer);

// Description URLs answering within `timeout`, in order, at most 8; only
// one on the address that answered counts, so that no device can point
// the host at a third machine. Searches go to `search_address`.
std::vector<Url> discover(const udp::Address& lan, Duration timeout,
                          const udp::Address& search_address = NetSettings::standard().ssdp);

}  // namespace zvk_net::upnp
