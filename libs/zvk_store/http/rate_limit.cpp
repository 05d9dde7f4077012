#include "zvk_store/http/rate_limit.hpp"

namespace zvk_store::http {

bool RateLimit::allow(const std::string& key, std::chrono::steady_clock::time_point now) {
    if (per_minute_ == 0) return true;
    constexpr auto minute = std::chrono::minutes(1);
    std::lock_guard lock(mutex_);
    // Finished windows are dropped now and then, so that a stream of new
    // addresses cannot grow the table without end.
    if (windows_.size() > 100'000) std::erase_if(windows_, [&](const auto& kv) { return now - kv.second.start >= minute; });
    auto& w = windows_[key];
    if (w.count == 0 || now - w.start >= minute) {
        w.start = now;
        w.count = 0;
    }
    if (w.count >= per_minute_) return false;
    ++w.count;
    return true;
}

}  // namespace zvk_store::http
