#pragma once
// The two streams of input frames of an online match, and the comparison of
// both sides' checksums tick by tick. No socket and no clock: the running
// session feeds it Frames messages and sends what it produces. Frames,
// acknowledgements and checksums may come in any order and any number of
// times; every step is idempotent for repeated input. Used from one thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "zvk_net/wire.hpp"

namespace zvk_net::lockstep {

using Frame = std::vector<std::uint8_t>;

// Consecutive input frames for the ticks `first` to `first` + size − 1.
struct Run {
    std::deque<Frame> frames;
    std::uint32_t first = 0;  // the tick of the front frame (of the next, when empty)

    // The tick after the last frame held; 64 bits, so that it never wraps.
    std::uint64_t end() const { return std::uint64_t{first} + frames.size(); }
    const Frame* at(std::uint64_t tick) const;
};

struct TickChecksum {
    std::uint32_t tick = 0;
    std::uint64_t checksum = 0;
    bool operator==(const TickChecksum&) const = default;
};

// How many run ticks keep their checksum, and how many unmatched peer
// checksums are held.
inline constexpr std::size_t checksum_window = 240;
// A peer's frames for ticks this far beyond `ran` or more are not taken.
inline constexpr std::uint32_t max_lead = 1024;

class Lockstep {
public:
    // Both runs start with `delay` frames of zeros at ticks 0 to delay − 1.
    static Lockstep create(std::size_t frame_len, std::uint32_t delay);

    // Appends this side's next frame, which must be `frame_len` bytes, and
    // returns the tick it will be played at.
    std::uint32_t push_input(std::span<const std::uint8_t> frame);
    // The local frames the peer may still lack, at most `max_frames`: the
    // first one's tick and their bytes end to end.
    std::pair<std::uint32_t, std::vector<std::uint8_t>> outgoing(std::size_t max_frames) const;
    // Takes a Frames message's frames, ack and checksum; a message of
    // another frame length changes nothing.
    void receive(const wire::Frames& message);
    // After the caller ran tick `ran`, with the match checksum after it.
    void advance(std::uint64_t checksum);
    // Compares the peer's checksums of ticks run here against ours.
    void compare();

    const Frame* local_frame(std::uint64_t tick) const { return local_.at(tick); }
    const Frame* remote_frame(std::uint64_t tick) const { return remote_.at(tick); }
    std::uint32_t ran() const { return ran_; }
    std::uint32_t delay() const { return delay_; }
    std::uint32_t acked() const { return acked_; }
    std::size_t frame_len() const { return frame_len_; }
    std::optional<std::uint32_t> out_of_step() const { return out_of_step_; }
    std::optional<TickChecksum> newest_ours() const;
    // The tick the next pushed frame gets.
    std::uint64_t local_end() const { return local_.end(); }
    // The next tick whose peer frame is still missing: the session's ack.
    std::uint64_t remote_end() const { return remote_.end(); }

    const Run& local() const { return local_; }
    const Run& remote() const { return remote_; }
    const std::deque<TickChecksum>& ours() const { return ours_; }
    const std::deque<TickChecksum>& theirs() const { return theirs_; }

private:
    void trim_local();

    Run local_;
    Run remote_;
    std::deque<TickChecksum> ours_;
    std::deque<TickChecksum> theirs_;
    std::optional<std::uint32_t> out_of_step_;
    std::size_t frame_len_ = 0;
    std::uint32_t delay_ = 0;
    std::uint32_t ran_ = 0;
    std::uint32_t acked_ = 0;
};

}  // namespace zvk_net::lockstep
