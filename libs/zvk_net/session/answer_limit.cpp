#include "zvk_net/session/answer_limit.hpp"

#include <algorithm>

namespace zvk_net::session {

bool AnswerLimit::allow(const udp::Address& source, Instant now) {
    std::erase_if(recent_, [&](const Answered& a) { return now - a.at >= per_source_interval; });
    for (const auto& a : recent_)
        if (a.source == source) return false;
    // The ring's oldest entry is the 50th answer back: within the last
    // second means the second is full.
    if (count_ == answers_per_second && now - times_[next_] < std::chrono::seconds(1)) return false;
    times_[next_] = now;
    next_ = (next_ + 1) % answers_per_second;
    count_ = std::min(count_ + 1, answers_per_second);
    recent_.push_back({source, now});
    return true;
}

}  // namespace zvk_net::session
