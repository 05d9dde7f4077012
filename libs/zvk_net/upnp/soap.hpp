#pragma once
// One SOAP action on a router's WAN connection service.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zvk_core/result.hpp"
#include "zvk_net/clock.hpp"
#include "zvk_net/upnp/url.hpp"

namespace zvk_net::upnp {

using Arguments = std::vector<std::pair<std::string, std::string>>;

// The request body: the envelope around the action and its arguments,
// values written unchanged.
std::string soap_envelope(std::string_view service, std::string_view action, const Arguments& arguments);

// The answer's body on status 200, else "{action}: the router answered
// {status} (error {code} {description})".
zvk_core::Result<std::string, std::string> soap(const Url& control, std::string_view service, std::string_view action,
                                                const Arguments& arguments, Duration timeout);

}  // namespace zvk_net::upnp
