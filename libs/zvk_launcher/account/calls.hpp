#pragma once
// The transport under every account call: the agent's settings, a JSON
// body sent with the bearer token, the judging of whatever came back, and
// reading an answer into a record. All block (job threads), share nothing.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "zvk_launcher/account/fail.hpp"
#include "zvk_launcher/http/json.hpp"
#include "zvk_launcher/http/transfer.hpp"

namespace zvk_launcher::account {

template <class T>
using Result = tl::expected<T, Fail>;

// The settings of every account call's client: 30 s for the whole call,
// error statuses handed back as answers.
http::Agent agent();

// The body is written compactly with its keys in ascending byte order; a
// "PUT" verb sends a PUT, any other a POST. The token is sent only over
// https or to a local test server: plain http elsewhere fails before
// anything is sent.
Result<std::string> send_json(std::string_view base, std::string_view token, std::string_view verb,
                              std::string_view path, const nlohmann::json& body);

// Judges an outcome: no answer, 204, an unreadable body, 2xx, 401, then the
// store's "problems", "error" or status.
Result<std::string> answer(const http::Reply& reply);

// An account call's URL: the base without its trailing "/" characters and
// the path.
std::string url_of(std::string_view base, std::string_view path);

// Plain JSON values read as themselves; records read through their own
// `decode(json, record)` (a fault text, or none).
inline std::optional<std::string> decode(const nlohmann::json& value, nlohmann::json& out) {
    out = value;
    return std::nullopt;
}

// The bytes as JSON read into T; "The store's answer does not read: " and
// the reader's text on failure.
template <class T>
Result<T> read(std::string_view bytes) {
    auto value = http::parse_json(bytes);
    if (!value) return tl::unexpected(Fail::with("The store's answer does not read: " + value.error().message));
    T out{};
    if (auto fault = decode(*value, out)) return tl::unexpected(Fail::with("The store's answer does not read: " + *fault));
    return out;
}

}  // namespace zvk_launcher::account
