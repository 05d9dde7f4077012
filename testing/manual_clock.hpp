#pragma once
// A clock that stands still until the test moves it.

#include "zvk_net/clock.hpp"

namespace zvk_testing {

class ManualClock final : public zvk_net::Clock {
public:
    zvk_net::Instant now() const override { return now_; }
    void advance(zvk_net::Duration d) { now_ += d; }
    void set(zvk_net::Instant at) { now_ = at; }

private:
    // Far from zero, so that no instant before the start is negative.
    zvk_net::Instant now_ = zvk_net::Instant(std::chrono::hours(1000));
};

}  // namespace zvk_testing
