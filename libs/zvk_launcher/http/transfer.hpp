#pragma once
// One HTTP call on libcurl: a fresh easy handle, its own settings, and the
// redirects followed here rather than by libcurl, so that each hop is
// judged (the link rule, never from https to http, the token left behind
// once the call moves to another host or port). Only http and https are
// spoken, for the request and every redirect; nothing is ever written to a
// log or the terminal (no verbose output), so tokens stay where they are.
//
// Blocks its caller's thread; calls share nothing and may run at once.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zvk_launcher::http {

// The settings of one call's client.
struct Agent {
    std::string user_agent = "zvk-launcher/0.1.4";
    std::chrono::milliseconds overall{0};  // the whole call, redirects included; 0: none
    std::chrono::milliseconds connect{0};  // name lookup and connecting; 0: the client's default
    std::chrono::milliseconds head{0};     // from the start of a hop to the answer's first line; 0: none
    // Fewer than `low_speed_bytes` in `low_speed_window` ends the call with
    // libcurl's text; 0 bytes: no such limit.
    std::uint64_t low_speed_bytes = 0;
    std::chrono::seconds low_speed_window{60};
    // Answers of 400 to 599 fail as the client's own failure.
    bool error_statuses_fail = false;
    int max_redirects = 5;
};

struct Request {
    std::string method = "GET";           // GET, POST, PUT or DELETE
    std::string url;
    std::vector<std::string> headers{};    // "name: value"
    std::optional<std::string> token{};    // sent as "authorization: Bearer {token}"
    std::optional<std::string> body{};
};

// The head of the answer the call ended on.
struct Head {
    long status = 0;  // 0: no answer
    std::optional<std::string> content_type{};  // as sent, blanks around it trimmed
    std::optional<std::uint64_t> length{};      // as declared
};

// What the caller does with the final answer. A text ends the call with it.
class Receiver {
public:
    virtual ~Receiver() = default;
    virtual std::optional<std::string> head(const Head&) { return std::nullopt; }
    virtual std::optional<std::string> piece(std::span<const std::uint8_t>) { return std::nullopt; }
    // Polled at least once a second while the call runs; true ends it with "stopped".
    virtual bool stopped() { return false; }
};

struct Outcome {
    Head head;
    // The client's failure text, or the receiver's.
    std::optional<std::string> error{};
    // Whether an answer was taken (its head handed to the receiver): a
    // failure before that means the store was not reached.
    bool answered = false;
};

Outcome perform(const Agent& agent, const Request& request, Receiver& receiver);

// The whole answer in memory, at most `cap` bytes (a longer one fails).
struct Reply {
    Outcome outcome;
    std::string body;
};
Reply fetch_whole(const Agent& agent, const Request& request, std::uint64_t cap);

}  // namespace zvk_launcher::http
