#pragma once
// Where the network library reads the time. The programs use the steady
// clock; tests pass a clock they set by hand, so that every time limit is
// tested to the nanosecond.

#include <chrono>
#include <memory>

namespace zvk_net {

using Duration = std::chrono::nanoseconds;
using Instant = std::chrono::time_point<std::chrono::steady_clock, Duration>;

class Clock {
public:
    virtual ~Clock() = default;
    virtual Instant now() const = 0;
};

class SteadyClock final : public Clock {
public:
    Instant now() const override { return std::chrono::steady_clock::now(); }
};

inline std::shared_ptr<const Clock> steady_clock() { return std::make_shared<SteadyClock>(); }

}  // namespace zvk_net
