/*
 * Keeps two runs of consecutive frames and trims them as the match proceeds. Local frames enter
 * through `push_input` and are offered by `outgoing` until the peer acknowledges them; the peer's
 * enter through `receive`, strictly in tick order. The caller reads both sides' frames for a tick,
 * runs it and then calls `advance`, which releases what is no longer needed. Checksums are
 * compared from both `receive` and `advance`, since either side may reach a tick first.
 */
#include "zvk_net/lockstep.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace zvk_net::lockstep {

const Frame* Run::at(std::uint64_t tick) const {
    if (tick < first || tick >= end()) return nullptr;
    return &frames[static_cast<std::size_t>(tick - first)];
}

Lockstep Lockstep::create(std::size_t frame_len, std::uint32_t delay) {
    Lockstep l;
    l.frame_len_ = frame_len;
    l.delay_ = delay;
    // With a delay of 3 both runs hold ticks 0 to 2, and the first pushed frame gets tick 3.
    for (std::uint32_t t = 0; t < delay; ++t) {
        l.local_.frames.emplace_back(frame_len, std::uint8_t{0});
        l.remote_.frames.emplace_back(frame_len, std::uint8_t{0});
    }
    return l;
}

std::uint32_t Lockstep::push_input(std::span<const std::uint8_t> frame) {
    if (frame.size() != frame_len_) {
        std::fputs("assertion failed: a frame of the session's length\n", stderr);
        std::abort();
    }
    const auto tick = static_cast<std::uint32_t>(local_.end());
    local_.frames.emplace_back(frame.begin(), frame.end());
    return tick;
}

std::pair<std::uint32_t, std::vector<std::uint8_t>> Lockstep::outgoing(std::size_t max_frames) const {
    // The front may lie before the ack: with ack 4 and nothing run, ticks 0 to 3 are still held
    // for the caller but need no resending.
    const std::uint32_t start = std::max(local_.first, acked_);
    std::vector<std::uint8_t> bytes;
    const std::uint64_t stop = std::min<std::uint64_t>(local_.end(), std::uint64_t{start} + max_frames);
    if (stop > start) bytes.reserve(static_cast<std::size_t>(stop - start) * frame_len_);
    for (std::uint64_t t = start; t < stop; ++t) {
        const Frame& f = *local_.at(t);
        bytes.insert(bytes.end(), f.begin(), f.end());
    }
    return {start, std::move(bytes)};
}

void Lockstep::receive(const wire::Frames& message) {
    if (message.frame_len != frame_len_) return;
    // A length of zero would divide by zero below. The ack and the checksum are still taken then.
    if (frame_len_ != 0) {
        const std::size_t count = message.frames.size() / frame_len_;
        // With `ran_` at 0 the last tick taken is 1023.
        const std::uint64_t limit = std::uint64_t{ran_} + max_lead;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t tick = std::uint64_t{message.first} + i;
            const std::uint64_t expected = remote_.end();
            if (tick < expected) continue;
            // A gap, or a lead no honest peer has: it sends them again.
            if (tick > expected || tick >= limit) break;
            const auto from = message.frames.begin() + static_cast<std::ptrdiff_t>(i * frame_len_);
            remote_.frames.emplace_back(from, from + static_cast<std::ptrdiff_t>(frame_len_));
        }
    }
    // The ack is the next tick the peer wants, so it may equal the end but not pass it, and it
    // never moves back.
    if (message.ack > acked_ && message.ack <= local_.end()) {
        acked_ = message.ack;
        trim_local();
    }
    if (message.checksum) {
        const TickChecksum pair{message.checksum->tick, message.checksum->checksum};
        if (std::find(theirs_.begin(), theirs_.end(), pair) == theirs_.end()) {
            theirs_.push_back(pair);
            if (theirs_.size() > checksum_window) theirs_.pop_front();
        }
        compare();
    }
}

void Lockstep::advance(std::uint64_t checksum) {
    const std::uint32_t tick = ran_;
    ran_ += 1;
    ours_.push_back({tick, checksum});
    if (ours_.size() > checksum_window) ours_.pop_front();
    while (!remote_.frames.empty() && remote_.first < ran_) {
        remote_.frames.pop_front();
        remote_.first += 1;
    }
    // If a tick was run without its peer frame, the empty run moves up to `ran_`, so `receive`
    // does not wait for a tick already past.
    if (remote_.frames.empty()) remote_.first = std::max(remote_.first, ran_);
    trim_local();
    compare();
}

void Lockstep::trim_local() {
    // A frame is needed until the peer has it and this side has run it. With ack 4 and 6 ticks
    // run, ticks 4 and up stay.
    const std::uint32_t below = std::min(acked_, ran_);
    while (!local_.frames.empty() && local_.first < below) {
        local_.frames.pop_front();
        local_.first += 1;
    }
}

// Compacts `theirs_` in place: pairs for ticks not yet run move to the front, the rest are erased.
// A pair whose tick has already left `ours_` is dropped without a verdict.
void Lockstep::compare() {
    auto keep = theirs_.begin();
    for (auto it = theirs_.begin(); it != theirs_.end(); ++it) {
        if (it->tick >= ran_) {
            *keep++ = *it;
            continue;
        }
        const auto mine = std::find_if(ours_.begin(), ours_.end(),
                                       [&](const TickChecksum& o) { return o.tick == it->tick; });
        // Pairs may arrive out of tick order, so a later find replaces the stored tick only if it
        // is earlier.
        if (mine != ours_.end() && mine->checksum != it->checksum &&
            !(out_of_step_ && *out_of_step_ <= it->tick))
            out_of_step_ = it->tick;
    }
    theirs_.erase(keep, theirs_.end());
}

std::optional<TickChecksum> Lockstep::newest_ours() const {
    if (ours_.empty()) return std::nullopt;
    return ours_.back();
}

}  // namespace zvk_net::lockstep
