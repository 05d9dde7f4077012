#pragma once
// How often a waiting host answers strangers (lobby queries, joiners of
// another build): at most once per source in any 100 ms and 50 times a
// second in all, so that a flood or spoofed sources cannot turn it into a
// reflector. Only the last 100 ms of sources and the last second's 50
// answer times are kept, so memory stays fixed whatever arrives.

#include <array>
#include <cstddef>
#include <vector>

#include "zvk_net/clock.hpp"
#include "zvk_net/udp.hpp"

namespace zvk_net::session {

inline constexpr Duration per_source_interval = std::chrono::milliseconds(100);
inline constexpr std::size_t answers_per_second = 50;

class AnswerLimit {
public:
    // Whether `source` may be answered at `now`; a yes counts as an answer.
    bool allow(const udp::Address& source, Instant now);
    // Sources remembered now, for the tests of the bound.
    std::size_t remembered() const { return recent_.size(); }

private:
    struct Answered {
        udp::Address source;
        Instant at;
    };
    std::vector<Answered> recent_;               // the last 100 ms, oldest first
    std::array<Instant, answers_per_second> times_{};  // a ring of answer times
    std::size_t next_ = 0;
    std::size_t count_ = 0;
};

}  // namespace zvk_net::session
