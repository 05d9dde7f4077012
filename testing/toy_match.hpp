#pragma once
// A stand-in for the simulation in online tests: its state is a hash chain
// over both frames of every tick, so that two sides agree exactly when
// they ran the same frames. A side can be made to drift from a tick on.
// `ToyPlayer` drives one session with it the way the match runner does.

#include <cstdint>
#include <limits>
#include <vector>

#include "zvk_net/clock.hpp"
#include "zvk_net/lockstep.hpp"
#include "zvk_net/session/session.hpp"

namespace zvk_testing {

struct ToyMatch {
    std::uint64_t state = 0xcbf29ce484222325ull;
    std::uint32_t ticks = 0;
    // From this tick on, this side's checksums differ from the other's.
    std::uint32_t drift_from = std::numeric_limits<std::uint32_t>::max();

    // One tick with the host's and the joiner's frame; the checksum after it.
    std::uint64_t step(const zvk_net::lockstep::Frame& host, const zvk_net::lockstep::Frame& joiner);
};

// Seeded input: the frame of `length` bytes that a side plays at `tick`.
zvk_net::lockstep::Frame toy_input(std::uint64_t seed, std::uint32_t tick, std::size_t length);

class ToyPlayer {
public:
    ToyPlayer(zvk_net::session::Session& session, std::uint64_t input_seed, zvk_net::Instant start)
        : session_(session), seed_(input_seed), next_tick_(start) {}

    // Runs the window clock's ticks that are due at `now`: for each, poll,
    // push this tick's input when the lockstep wants one, and run every
    // tick whose two frames are held.
    void update(zvk_net::Instant now);

    ToyMatch match;
    std::vector<std::uint64_t> checksums;

private:
    zvk_net::session::Session& session_;
    std::uint64_t seed_;
    zvk_net::Instant next_tick_;
};

}  // namespace zvk_testing
