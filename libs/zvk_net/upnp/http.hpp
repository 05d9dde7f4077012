#pragma once
// Just enough HTTP/1.1 to read a router's description and speak SOAP to
// it. Routers name themselves by IP address, so a host written any other
// way is never looked up: a look-up could block far past the time-out.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "zvk_core/result.hpp"
#include "zvk_net/clock.hpp"
#include "zvk_net/upnp/url.hpp"

namespace zvk_net::upnp {

// An answer is read no further than this.
inline constexpr std::size_t max_answer = 1 << 20;

struct HttpAnswer {
    std::uint16_t status = 0;
    std::string body;
    bool operator==(const HttpAnswer&) const = default;
};

// One request on a fresh connection; `headers` are whole lines, each
// ending in "\r\n". The answer is read until the router closes, 1 MiB has
// come, or `timeout` has passed since the request went out.
zvk_core::Result<HttpAnswer, std::string> http(std::string_view method, const Url& url, std::string_view headers,
                                               std::string_view body, Duration timeout);

// Status and body (chunks joined), or none for what is no HTTP answer.
std::optional<HttpAnswer> parse_http(std::span<const std::uint8_t> bytes);

}  // namespace zvk_net::upnp
