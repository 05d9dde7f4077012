#pragma once
// A small blocking HTTP client for tests (libcurl): one request, the whole
// answer back.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace zvk_testing {

struct HttpReply {
    long status = 0;  // 0 when no answer came
    std::string content_type;
    std::string body;
    std::string location;  // a redirect's target (redirects are never followed)
    std::string error;  // the client's text when no answer came

    // The body as JSON; discarded when it is not.
    nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
};

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::optional<std::string> token;  // sent as "Bearer {token}"
    std::optional<std::string> body;
    std::string content_type = "application/json";
};

HttpReply http_call(const HttpRequest& request);

// Shorthands: GET, and a JSON body with a verb.
HttpReply http_get(const std::string& url, const std::optional<std::string>& token = std::nullopt);
HttpReply http_send(const std::string& method, const std::string& url, const std::optional<std::string>& token,
                    const nlohmann::json& body);

}  // namespace zvk_testing
