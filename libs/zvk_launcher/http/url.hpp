#pragma once
// Links as libcurl's URL parser reads them, and which of them the launcher
// downloads at all: https anywhere, plain http only to a local test server.

#include <optional>
#include <string>
#include <string_view>

#include "zvk_launcher/error.hpp"

namespace zvk_launcher::http {

struct UrlParts {
    std::string scheme;  // lower case
    std::string host;    // as written, lower-cased
    std::string port;    // the scheme's default when none is written
};

// None when the parser refuses the text (no scheme guessed).
std::optional<UrlParts> parts(std::string_view url);

// Whether the parsed link is plain http to 127.0.0.1 or localhost.
bool local_http(const UrlParts& parts);

// The link rule: a link that begins with "https://", or with
// "http://127.0.0.1" or "http://localhost" followed by ":" or "/" and whose
// parsed host is exactly that one; else "{link}: only https:// links are
// downloaded".
Result<void> check_link_rule(std::string_view link);

}  // namespace zvk_launcher::http
