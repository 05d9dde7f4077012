#pragma once
// Asking the router to forward the game's UDP port, through UPnP's
// internet gateway device. Runs on the caller's thread and blocks, each
// step within its time-out.

#include <cstdint>
#include <optional>
#include <string>

#include "zvk_core/result.hpp"
#include "zvk_net/clock.hpp"
#include "zvk_net/settings.hpp"
#include "zvk_net/udp.hpp"
#include "zvk_net/upnp/url.hpp"

namespace zvk_net::upnp {

inline constexpr std::string_view mapping_description = "ZVK Remastered";
inline constexpr int lease_seconds = 14400;
inline constexpr Duration remove_timeout = std::chrono::seconds(2);

template <class T>
using Result = zvk_core::Result<T, std::string>;

// A mapping in the router, removed when dropped (best effort).
class Forwarded {
public:
    Forwarded(Url control, std::string service, std::uint16_t port, std::optional<udp::Address> external);
    Forwarded(Forwarded&& other) noexcept;
    Forwarded& operator=(Forwarded&& other) noexcept;
    Forwarded(const Forwarded&) = delete;
    Forwarded& operator=(const Forwarded&) = delete;
    ~Forwarded();

    const Url& control() const { return control_; }
    const std::string& service() const { return service_; }
    std::uint16_t port() const { return port_; }
    // The router's internet-side address, when it told.
    const std::optional<udp::Address>& external() const { return external_; }
    // Deletes the mapping; later drops do nothing.
    Result<void> remove();

private:
    Url control_;
    std::string service_;
    std::uint16_t port_ = 0;
    std::optional<udp::Address> external_;
    bool mapped_ = true;
};

struct Router {
    Url description;
    std::string service;
    Url control;

    // The first router found whose description offers a WAN service.
    static Result<Router> find(const udp::Address& lan, Duration timeout,
                               const udp::Address& search_address = NetSettings::standard().ssdp);
    // The router described at `url`. Its control URL must be on the
    // description's own address.
    static Result<Router> at(const Url& url, Duration timeout);
    // Maps UDP `port` to the same port on `lan` for four hours (for ever
    // on routers that take only that).
    Result<Forwarded> forward(const udp::Address& lan, std::uint16_t port, Duration timeout) const;
    std::optional<udp::Address> external_ip(Duration timeout) const;
};

// Router::find, then Router::forward.
Result<Forwarded> forward(const udp::Address& lan, std::uint16_t port, Duration timeout,
                          const udp::Address& search_address = NetSettings::standard().ssdp);

}  // namespace zvk_net::upnp
