#pragma once
// One side of an online match in play: the socket to the peer, the lockstep
// exchange of input frames, the pacing of ticks against the peer, the
// smoothed round trip and the reason play ended. Used from one thread, the
// one that runs the match; the socket is non-blocking, so nothing waits.
//
// Per tick: `poll`; `input` with this tick's frame while the lockstep's
// local end is not beyond `ran` + `delay`; whenever `ready` gives frames,
// run the match one tick with them and call `ran` with its checksum.
// `tick_length` is the next tick's length; stop once `end` is set.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "zvk_net/clock.hpp"
#include "zvk_net/lockstep.hpp"
#include "zvk_net/session/errors.hpp"
#include "zvk_net/udp.hpp"
#include "zvk_net/wire.hpp"

namespace zvk_net::session {

// One tick of the match: 1/24 s.
inline constexpr Duration tick = Duration(41'666'666);
inline constexpr double tick_seconds = 0.041666666;
// More silence than this ends play.
inline constexpr Duration silence_limit = std::chrono::seconds(10);
// Frames go out at least this often: 1/48 s.
inline constexpr Duration resend_interval = Duration(20'833'333);
// Frame bytes per datagram, so that a Frames datagram stays within 1,200.
inline constexpr std::size_t max_frame_bytes = 1151;
// One poll reads no more than this, so that a flood cannot hold it.
inline constexpr std::size_t max_reads_per_poll = 1024;

// The input delay in frames for a round trip: half of it plus 12 ms, in
// whole ticks rounded up, from 1 to 8.
std::uint32_t delay_for(Duration round_trip);

// How many frames of `frame_len` bytes one Frames datagram carries.
std::size_t max_frames(std::size_t frame_len);

// What the host's session knows from the set-up.
struct HostStart {
    Duration rtt{};
    std::uint8_t delay = 0;  // repeated in Start to a joiner that still sends Loaded
};

class Session {
public:
    // Switches the socket to non-blocking (a failure there is ignored).
    static Session create(udp::Socket socket, udp::Address peer, std::uint32_t token, std::uint8_t seat,
                          lockstep::Lockstep lockstep, std::shared_ptr<const Clock> clock,
                          std::optional<HostStart> host = std::nullopt);
    Session(Session&&) noexcept = default;
    Session& operator=(Session&&) = delete;
    // Says goodbye with "left the game" unless play has already ended.
    ~Session();

    // Reads what is pending (at most max_reads_per_poll datagrams), then
    // ends play or sends frames when it is time.
    void poll();
    // Pushes this side's next frame and sends at once.
    void input(std::span<const std::uint8_t> frame);
    // The host's and the joiner's frame for tick `ran`, while play goes on
    // and both are held.
    std::optional<std::pair<lockstep::Frame, lockstep::Frame>> ready() const;
    // After running tick `ran`, with the match checksum after it.
    void ran(std::uint64_t checksum);
    Duration tick_length() const;
    Duration silence() const;
    // Sends Bye three times and ends play, unless it has already ended.
    void close(std::string_view reason);
    // Errors are ignored: play ends only for the reasons of End.
    void send(const wire::Message& message);
    void send_frames();

    const std::optional<End>& end() const { return end_; }
    std::optional<Duration> rtt() const { return rtt_; }
    std::uint8_t seat() const { return seat_; }
    std::uint32_t delay() const { return lockstep_.delay(); }
    const lockstep::Lockstep& lockstep() const { return lockstep_; }
    const udp::Address& peer() const { return peer_; }
    std::uint32_t token() const { return token_; }

private:
    Session() = default;
    void take(const wire::Decoded& datagram, Instant now);
    void take_frames(const wire::Frames& frames, Instant now);
    std::uint32_t stamp(Instant now) const;

    struct Stamp {
        std::uint32_t value = 0;
        Instant at;
    };

    lockstep::Lockstep lockstep_;
    std::optional<End> end_;
    Instant started_;
    Instant heard_;
    std::optional<Instant> sent_;
    std::optional<Duration> rtt_;
    std::optional<Stamp> to_echo_;
    std::optional<Stamp> peer_ran_;
    udp::Address peer_;
    std::uint8_t seat_ = 0;
    udp::Socket socket_;
    std::uint32_t token_ = 0;
    std::optional<std::uint8_t> starter_;
    std::shared_ptr<const Clock> clock_;
    wire::Bytes out_;  // one send buffer, kept
};

}  // namespace zvk_net::session
