/*
 * Runs one side of a match over a non-blocking socket. `poll` filters datagrams by sender and
 * token and passes them to `take`, which answers, feeds the lockstep or ends play; afterwards it
 * tests for a checksum mismatch, then for silence, then whether frames are due. `end_` is the
 * shared stop: once set, `poll`, `ready` and `close` do nothing more. `send_frames` carries the
 * stamps and echoes from which `take_frames` measures the round trip, and `tick_length` uses that
 * to pace this side.
 */
#include "zvk_net/session/session.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "zvk_net/session/receive.hpp"

namespace zvk_net::session {
namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

// Echoes that took this long or longer say nothing about the round trip.
constexpr std::uint32_t max_sample_ms = 9999;

// A negative span counts as 0, so the cast to unsigned cannot turn it into a huge number.
std::uint64_t whole_ms(Duration d) { return d.count() <= 0 ? 0 : static_cast<std::uint64_t>(d.count() / 1'000'000); }

}  // namespace

std::uint32_t delay_for(Duration round_trip) {
    // For 60 ms this is 30 + 12 = 42 ms, just over one tick of 41.67 ms, so the delay is 2; for 59
    // ms it is 41.5 ms and the delay is 1.
    const Duration t = round_trip / 2 + milliseconds(12);
    const auto frames = t.count() <= 0 ? 0 : (t.count() + tick.count() - 1) / tick.count();
    return static_cast<std::uint32_t>(std::clamp<Duration::rep>(frames, 1, 8));
}

std::size_t max_frames(std::size_t frame_len) {
    // Empty frames take no room, so just the cap of 255 applies, and the division below is spared
    // a zero.
    if (frame_len == 0) return 255;
    if (frame_len > max_frame_bytes) return 0;
    return std::min<std::size_t>(max_frame_bytes / frame_len, 255);
}

Session Session::create(udp::Socket socket, udp::Address peer, std::uint32_t token, std::uint8_t seat,
                        lockstep::Lockstep lockstep, std::shared_ptr<const Clock> clock,
                        std::optional<HostStart> host) {
    (void)socket.set_nonblocking(true);
    Session s;
    s.lockstep_ = std::move(lockstep);
    s.clock_ = std::move(clock);
    // Hearing starts at creation, so a peer that says nothing at all is also lost after the
    // silence limit.
    s.started_ = s.heard_ = s.clock_->now();
    s.peer_ = peer;
    s.seat_ = seat;
    s.socket_ = std::move(socket);
    s.token_ = token;
    if (host) {
        s.rtt_ = host->rtt;
        s.starter_ = host->delay;
    }
    return s;
}

Session::~Session() {
    // Without a valid socket there is nobody to tell, so the goodbye is skipped.
    if (socket_.valid()) close("left the game");
}

void Session::poll() {
    if (end_) return;
    std::array<std::uint8_t, wire::receive_size> buffer;
    for (std::size_t reads = 0; reads < max_reads_per_poll; ++reads) {
        auto got = receive(socket_, buffer);
        if (!got || !*got) break;
        const udp::Received& r = **got;
        // The size test must come before `first(r.size)`, which may not reach past the buffer.
        // Skipped datagrams still count towards the read limit and leave `heard_` alone.
        if (!same_address(r.from, peer_) || r.size > buffer.size()) continue;
        auto decoded = wire::decode(std::span(buffer).first(r.size));
        if (!decoded || decoded->value != token_) continue;
        const Instant now = clock_->now();
        heard_ = now;
        take(*decoded, now);
        if (end_) return;
    }
    // Tested after the reads, so checksums that have just arrived count in this same poll.
    if (const auto t = lockstep_.out_of_step()) {
        send(wire::Bye{fmt::format("out of step at frame {}", *t)});
        end_ = End::out_of_step(*t);
        return;
    }
    const Instant now = clock_->now();
    if (now - heard_ > silence_limit) {
        end_ = End::lost();
        return;
    }
    // `sent_` is empty until the first send, so the first poll sends at once.
    if (!sent_ || now - *sent_ >= resend_interval) send_frames();
}

void Session::take(const wire::Decoded& datagram, Instant now) {
    std::visit(
        [&](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, wire::Loaded>) {
                if (starter_) send(wire::Start{*starter_});
            } else if constexpr (std::is_same_v<M, wire::Ping>) {
                send(wire::Pong{m.number});
            } else if constexpr (std::is_same_v<M, wire::Frames>) {
                take_frames(m, now);
            } else if constexpr (std::is_same_v<M, wire::Bye>) {
                end_ = End::left(m.reason);
            }
        },
        datagram.message);
}

void Session::take_frames(const wire::Frames& frames, Instant now) {
    // Another frame length is another game: it counts only as hearing.
    if (frames.frame_len != lockstep_.frame_len()) return;
    lockstep_.receive(frames);
    peer_ran_ = Stamp{frames.ran, now};
    // The newest stamp replaces the older one; `send_frames` returns it with the time it was held
    // here.
    to_echo_ = Stamp{frames.stamp, now};
    if (!frames.echo) return;
    // Unsigned subtraction stays right when the millisecond stamp wraps. At 500 with an echo of
    // 100 held for 50, the sample is 400 - 50 = 350 ms.
    const std::uint32_t since = stamp(now) - frames.echo->stamp;
    const std::uint32_t sample_ms = since > frames.echo->held ? since - frames.echo->held : 0;
    // A sample of 9,999 ms is still used, one of 10,000 is dropped.
    if (sample_ms > max_sample_ms) return;
    const Duration sample = milliseconds(sample_ms);
    // The first sample is taken whole; later ones weigh one eighth, so a single late datagram
    // moves the value little.
    rtt_ = rtt_ ? (7 * *rtt_ + sample) / 8 : sample;
}

std::uint32_t Session::stamp(Instant now) const { return static_cast<std::uint32_t>(whole_ms(now - started_)); }

void Session::input(std::span<const std::uint8_t> frame) {
    lockstep_.push_input(frame);
    send_frames();
}

std::optional<std::pair<lockstep::Frame, lockstep::Frame>> Session::ready() const {
    if (end_) return std::nullopt;
    const lockstep::Frame* mine = lockstep_.local_frame(lockstep_.ran());
    const lockstep::Frame* theirs = lockstep_.remote_frame(lockstep_.ran());
    if (!mine || !theirs) return std::nullopt;
    if (seat_ == 0) return std::pair{*mine, *theirs};
    return std::pair{*theirs, *mine};
}

void Session::ran(std::uint64_t checksum) { lockstep_.advance(checksum); }

Duration Session::tick_length() const {
    if (!peer_ran_) return tick;
    // The peer has run on since its report: add the time since arrival and half a round trip for
    // the way here.
    const Duration age = (clock_->now() - peer_ran_->at) + (rtt_ ? *rtt_ / 2 : Duration{});
    const double peer_now = peer_ran_->value + static_cast<double>(age.count()) / 1e9 / tick_seconds;
    const double lead = lockstep_.ran() - peer_now;
    if (!(lead > 1.0)) return tick;
    // A lead of 2 ticks gives 1.1 ticks; from a lead of 3 on, the stretch stays at 1.2.
    const double seconds = (1 + std::min((lead - 1) * 0.1, 0.2)) * tick_seconds;
    return Duration(static_cast<Duration::rep>(std::llround(seconds * 1e9)));
}

Duration Session::silence() const { return clock_->now() - heard_; }

void Session::close(std::string_view reason) {
    if (end_) return;
    const wire::Bye bye{std::string(reason)};
    // Three copies, because a datagram can get lost and nothing is sent after the end.
    for (int i = 0; i < 3; ++i) send(bye);
    end_ = End::closed();
}

void Session::send(const wire::Message& message) {
    out_.clear();
    wire::encode_into(out_, token_, message);
    (void)socket_.send_to(out_, peer_);
}

void Session::send_frames() {
    const std::size_t len = lockstep_.frame_len();
    auto [first, bytes] = lockstep_.outgoing(max_frames(len));
    const Instant now = clock_->now();
    wire::Frames f;
    f.first = first;
    f.frame_len = static_cast<std::uint8_t>(len);
    f.frames = std::move(bytes);
    f.ack = static_cast<std::uint32_t>(lockstep_.remote_end());
    f.ran = lockstep_.ran();
    if (const auto newest = lockstep_.newest_ours()) f.checksum = wire::TickChecksum{newest->tick, newest->checksum};
    f.stamp = stamp(now);
    // The held time has 16 bits on the wire, so it stops at 65,535 ms instead of wrapping.
    if (to_echo_)
        f.echo = wire::Echo{to_echo_->value, static_cast<std::uint16_t>(std::min<std::uint64_t>(whole_ms(now - to_echo_->at), 65535))};
    send(f);
    // Sends from `input` count too, so they put off the next resend in `poll`.
    sent_ = now;
}

}  // namespace zvk_net::session
