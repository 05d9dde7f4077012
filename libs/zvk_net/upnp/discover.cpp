/*
 * Asks the local network for routers and gathers the description URLs they answer with. discover
 * searches from the given LAN address, repeats the requests after each search_interval, and in
 * between reads answers and passes them through location_of. An answer counts when its URL names
 * the IP it came from, and can then shorten the remaining wait. A socket that fails to open gives
 * an empty list, the same as no answer.
 */
#include "zvk_net/upnp/discover.hpp"

#include <algorithm>
#include <array>
#include <chrono>

#include <fmt/format.h>

#include "zvk_core/text.hpp"
#include "zvk_net/lookup.hpp"
#include "zvk_net/upnp/description.hpp"

namespace zvk_net::upnp {

std::string search_request(std::string_view target) {
    return fmt::format(
        "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nST: {}\r\nMAN: \"ssdp:discover\"\r\nMX: 2\r\n\r\n",
        target);
}

std::optional<Url> location_of(std::string_view answer) {
    while (!answer.empty()) {
        const auto end = answer.find('\n');
        std::string_view line = answer.substr(0, end);
        answer.remove_prefix(end == std::string_view::npos ? answer.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        if (!zvk_core::eq_ignore_ascii_case(zvk_core::trim_white_space(line.substr(0, colon)), "location")) continue;
        // Only the first colon splits the line, so a port in the URL survives. The first location
        // line decides, even when its value does not parse.
        return Url::parse(zvk_core::trim_white_space(line.substr(colon + 1)));
    }
    return std::nullopt;
}

std::vector<Url> discover(const udp::Address& lan, Duration timeout, const udp::Address& search_address) {
    udp::Address local = lan;
    local.set_port(0);
    auto socket = udp::Socket::bind(local);
    // Short reads let the loop check the deadline and the resend time while nothing arrives.
    if (!socket || !socket->set_read_timeout(std::chrono::milliseconds(50))) return {};
    const std::array<std::string, 3> requests = {search_request(gateway_device), search_request(wan_services[1]),
                                                 search_request(wan_services[2])};
    using Steady = std::chrono::steady_clock;
    auto deadline = Steady::now() + timeout;
    std::optional<Steady::time_point> searched;
    std::vector<Url> found;
    std::array<std::uint8_t, 2048> buffer;
    while (Steady::now() < deadline) {
        if (!searched || Steady::now() - *searched >= search_interval) {
            for (const auto& r : requests) (void)socket->send_to(zvk_core::as_bytes(r), search_address);
            searched = Steady::now();
        }
        auto got = socket->receive_from(buffer);
        if (!got || !*got) continue;
        const auto& r = **got;
        // r.size is the datagram's own length: 3,000 must be cut to the 2,048 bytes the buffer
        // holds.
        const auto size = std::min(r.size, buffer.size());
        auto url = location_of(zvk_core::utf8_lossy(std::span(buffer).first(size)));
        if (!url) continue;
        const auto host = parse_ip(url->host);
        if (!host || !host->same_ip(r.from)) continue;
        if (found.size() < max_locations && std::find(found.begin(), found.end(), *url) == found.end())
            found.push_back(*url);
        // The deadline can only move earlier: with a 2 s time-out, an answer at 100 ms sets it to
        // 400 ms, and one at 350 ms leaves it there.
        deadline = std::min(deadline, Steady::now() + answer_grace);
    }
    return found;
}

}  // namespace zvk_net::upnp
