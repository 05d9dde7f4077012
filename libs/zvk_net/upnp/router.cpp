/*
 * Finds a router that can map ports, has it forward one UDP port and takes the mapping back when
 * its owner goes. The free forward runs Router::find, which tries each discovered URL with
 * Router::at, and then Router::forward, which sends the SOAP request. The resulting Forwarded
 * keeps the control URL and service type, because its destructor needs them to send the delete.
 * Everything blocks on the caller's thread, and failures travel up as texts.
 */
#include "zvk_net/upnp/router.hpp"

#include <utility>

#include <fmt/format.h>

#include "zvk_net/lookup.hpp"
#include "zvk_net/upnp/description.hpp"
#include "zvk_net/upnp/discover.hpp"
#include "zvk_net/upnp/http.hpp"
#include "zvk_net/upnp/soap.hpp"

namespace zvk_net::upnp {

// mapped_ starts out true, so an object built here owes the router a delete; build one only after
// the router has accepted the mapping.
Forwarded::Forwarded(Url control, std::string service, std::uint16_t port, std::optional<udp::Address> external)
    : control_(std::move(control)), service_(std::move(service)), port_(port), external_(external) {}

// The exchange clears the source's flag, so one mapping is not deleted twice.
Forwarded::Forwarded(Forwarded&& other) noexcept
    : control_(std::move(other.control_)),
      service_(std::move(other.service_)),
      port_(other.port_),
      external_(other.external_),
      mapped_(std::exchange(other.mapped_, false)) {}

// Deletes the mapping held so far before taking the other, which can block on the network. The
// self check keeps an object from deleting the mapping it is to keep.
Forwarded& Forwarded::operator=(Forwarded&& other) noexcept {
    if (this != &other) {
        if (mapped_) (void)remove();
        control_ = std::move(other.control_);
        service_ = std::move(other.service_);
        port_ = other.port_;
        external_ = other.external_;
        mapped_ = std::exchange(other.mapped_, false);
    }
    return *this;
}

Forwarded::~Forwarded() {
    if (mapped_) (void)remove();
}

Result<void> Forwarded::remove() {
    // Cleared before the request, so a failed delete is reported once and not tried again by the
    // destructor.
    mapped_ = false;
    auto r = soap(control_, service_, "DeletePortMapping",
                  {{"NewRemoteHost", ""}, {"NewExternalPort", std::to_string(port_)}, {"NewProtocol", "UDP"}},
                  remove_timeout);
    if (!r) return zvk_core::fail(r.error());
    return {};
}

Result<Router> Router::find(const udp::Address& lan, Duration timeout, const udp::Address& search_address) {
    const auto urls = discover(lan, timeout, search_address);
    if (urls.empty()) return zvk_core::fail(std::string("no router answered (UPnP is off, or the network has none)"));
    std::string last;
    for (const auto& url : urls) {
        // Each URL gets the full timeout afresh, so the total wait grows with the number of URLs.
        auto router = at(url, timeout);
        if (router) return router;
        // Only the last URL's error reaches the caller; urls is not empty here, so there is one.
        last = router.error();
    }
    return zvk_core::fail(last);
}

Result<Router> Router::at(const Url& url, Duration timeout) {
    auto answer = http("GET", url, "", "", timeout);
    if (!answer) return zvk_core::fail(answer.error());
    if (answer->status != 200) return zvk_core::fail(fmt::format("the router's description: HTTP {}", answer->status));
    auto service = find_service(answer->body, url);
    if (!service) return zvk_core::fail(std::string("the router maps no ports (no WAN service)"));
    // Names are refused by http itself, without a look-up.
    const auto control_ip = parse_ip(service->control.host);
    const auto own_ip = parse_ip(url.host);
    if (control_ip && !(own_ip && control_ip->same_ip(*own_ip)))
        return zvk_core::fail(fmt::format("the router's control point {} is not on the router ({})",
                                          service->control.host, url.host));
    return Router{url, service->type, service->control};
}

Result<Forwarded> Router::forward(const udp::Address& lan, std::uint16_t port, Duration timeout) const {
    const std::string p = std::to_string(port);
    // NewLeaseDuration must stay last, because the retry below overwrites args.back().
    Arguments args = {{"NewRemoteHost", ""},
                      {"NewExternalPort", p},
                      {"NewProtocol", "UDP"},
                      {"NewInternalPort", p},
                      {"NewInternalClient", lan.ip_text()},
                      {"NewEnabled", "1"},
                      {"NewPortMappingDescription", std::string(mapping_description)},
                      {"NewLeaseDuration", std::to_string(lease_seconds)}};
    auto added = soap(control, service, "AddPortMapping", args, timeout);
    // Relies on the wording "(error 725 ...)" that soap builds, so the two must change together.
    // Other errors are not retried.
    if (!added && added.error().find("error 725") != std::string::npos) {
        args.back().second = "0";
        added = soap(control, service, "AddPortMapping", args, timeout);
    }
    if (!added) return zvk_core::fail(added.error());
    // An unknown external address does not undo the mapping; external() is then empty.
    return Forwarded(control, service, port, external_ip(timeout));
}

std::optional<udp::Address> Router::external_ip(Duration timeout) const {
    auto answer = soap(control, service, "GetExternalIPAddress", {}, timeout);
    if (!answer) return std::nullopt;
    const auto text = tag(*answer, "NewExternalIPAddress");
    if (!text) return std::nullopt;
    return parse_ip(*text);
}

Result<Forwarded> forward(const udp::Address& lan, std::uint16_t port, Duration timeout,
                          const udp::Address& search_address) {
    auto router = Router::find(lan, timeout, search_address);
    if (!router) return zvk_core::fail(router.error());
    return router->forward(lan, port, timeout);
}

}  // namespace zvk_net::upnp
