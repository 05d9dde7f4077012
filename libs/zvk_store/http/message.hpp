#pragma once
// One request as the routes see it and the answer they give back: plain
// data, so that the routes can be called without a server in between.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace zvk_store::http {

struct Request {
    std::string method;                 // "GET", "PUT", ...
    std::vector<std::string> segments;  // the path's pieces, percent-decoded
    std::map<std::string, std::string> query;  // decoded; the first of a repeated key counts
    std::optional<std::string> authorization;
    std::string content_type;
    std::string body;
    std::string address;  // the client's address, for the rate limit
};

struct Answer {
    unsigned status = 200;
    std::string content_type = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // besides Content-Type
};

// A JSON answer, compact.
Answer json_answer(unsigned status, const nlohmann::json& value);
// 204 without a body.
Answer no_content();
// An error answer: {"error": text}.
Answer error_answer(unsigned status, const std::string& text);
// 422 with {"problems": [texts]}.
Answer problems_answer(const std::vector<std::string>& problems);

}  // namespace zvk_store::http
