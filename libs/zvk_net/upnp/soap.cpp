/*
 * Wraps an action and its arguments in a SOAP envelope, posts it through http and judges the
 * answer by its status. A 200 hands back the raw body for the caller to search; other statuses
 * become an error text built from the fault's code and description.
 */
#include "zvk_net/upnp/soap.hpp"

#include <fmt/format.h>

#include "zvk_core/text.hpp"
#include "zvk_net/upnp/description.hpp"
#include "zvk_net/upnp/http.hpp"

namespace zvk_net::upnp {

std::string soap_envelope(std::string_view service, std::string_view action, const Arguments& arguments) {
    std::string args;
    // Arguments keep their order: {"NewEnabled", "1"} becomes <NewEnabled>1</NewEnabled>.
    for (const auto& [name, value] : arguments) args += fmt::format("<{0}>{1}</{0}>", name, value);
    return fmt::format(
        "<?xml version=\"1.0\"?>"
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
        "<s:Body><u:{0} xmlns:u=\"{1}\">{2}</u:{0}></s:Body></s:Envelope>",
        action, service, args);
}

zvk_core::Result<std::string, std::string> soap(const Url& control, std::string_view service, std::string_view action,
                                                const Arguments& arguments, Duration timeout) {
    // Each line carries its own line break, since http pastes the text straight in before
    // Content-Length.
    const std::string headers = fmt::format(
        "Content-Type: text/xml; charset=\"utf-8\"\r\nSOAPAction: \"{}#{}\"\r\n", service, action);
    auto answer = http("POST", control, headers, soap_envelope(service, action, arguments), timeout);
    if (!answer) return zvk_core::fail(answer.error());
    if (answer->status == 200) return std::move(answer->body);
    const std::string code = tag(answer->body, "errorCode").value_or("?");
    const std::string description = tag(answer->body, "errorDescription").value_or("");
    const std::string detail = fmt::format("{} {}", code, description);
    // Router::forward searches this text for "error 725". Trimming turns "? " into "?" when the
    // body names no error.
    return zvk_core::fail(fmt::format("{}: the router answered {} (error {})", action, answer->status,
                                      zvk_core::trim_white_space(detail)));
}

}  // namespace zvk_net::upnp
