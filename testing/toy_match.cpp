/*
 * Chains frames into checksums, derives repeatable input from a seed and paces a session with
 * them.
 */
#include "testing/toy_match.hpp"

namespace zvk_testing {
namespace {

void fnv(std::uint64_t& h, std::uint8_t byte) {
    h ^= byte;
    h *= 0x100000001b3ull;
}

}  // namespace

std::uint64_t ToyMatch::step(const zvk_net::lockstep::Frame& host, const zvk_net::lockstep::Frame& joiner) {
    for (auto b : host) fnv(state, b);
    // Keeps the split between the frames in the hash: host {1} with an empty joiner feeds 1, 0xff,
    // the reverse feeds 0xff, 1.
    fnv(state, 0xff);
    for (auto b : joiner) fnv(state, b);
    // Compared before the increment, so `drift_from` = 5 alters the sixth step, and the chained
    // state carries that onwards.
    if (ticks >= drift_from) fnv(state, 1);
    ticks += 1;
    return state;
}

zvk_net::lockstep::Frame toy_input(std::uint64_t seed, std::uint32_t tick, std::size_t length) {
    zvk_net::lockstep::Frame f(length);
    std::uint64_t h = seed * 0x9E3779B97F4A7C15ull + tick;
    for (auto& b : f) {
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        b = static_cast<std::uint8_t>(h >> 56);
    }
    return f;
}

void ToyPlayer::update(zvk_net::Instant now) {
    // Bounded like the match window's clock: three ticks a frame at most.
    for (int n = 0; n < 3 && now >= next_tick_ && !session_.end(); ++n) {
        session_.poll();
        if (session_.end()) return;
        const auto& lock = session_.lockstep();
        // With a delay of 3 and 10 ticks run, frame 13 is still pushed and 14 has to wait.
        if (lock.local_end() <= std::uint64_t{lock.ran()} + lock.delay()) {
            const auto tick = static_cast<std::uint32_t>(lock.local_end());
            session_.input(toy_input(seed_, tick, lock.frame_len()));
        }
        while (auto frames = session_.ready()) {
            const std::uint64_t checksum = match.step(frames->first, frames->second);
            checksums.push_back(checksum);
            session_.ran(checksum);
        }
        // Advances by one tick rather than to `now`, so a backlog is worked off over later calls.
        next_tick_ += session_.tick_length();
    }
}

}  // namespace zvk_testing
