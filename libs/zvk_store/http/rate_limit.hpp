#pragma once
// Writes a minute per key (an account id or a client address), counted in
// fixed one-minute windows. Safe to call from every request thread at once.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zvk_store::http {

class RateLimit {
public:
    // 0 lets everything through.
    explicit RateLimit(std::uint32_t per_minute) : per_minute_(per_minute) {}

    // Counts one write; false when the key has used its minute's share.
    bool allow(const std::string& key, std::chrono::steady_clock::time_point now);

private:
    struct Window {
        std::chrono::steady_clock::time_point start;
        std::uint32_t count = 0;
    };
    std::uint32_t per_minute_;
    std::mutex mutex_;
    std::unordered_map<std::string, Window> windows_;
};

}  // namespace zvk_store::http
