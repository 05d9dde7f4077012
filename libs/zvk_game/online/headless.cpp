/*
 * Plays an online match without a window, steered by a bot, and writes the outcome to a file.
 * After connecting, the loop polls the session, sends the bot's input when it is wanted and runs a
 * frame once one is ready, paced by the session's tick length. It stops at the target tick, at the
 * end of the match or session, or after too many frames. The result text is made before the
 * session is closed, and the end status is sent only once the file is written.
 */
#include "zvk_game/online/headless.hpp"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <numbers>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "zvk_core/text.hpp"
#include "zvk_game/online/status.hpp"
#include "zvk_sim/fmath.hpp"

namespace zvk_game::online {

namespace {

using namespace std::chrono_literals;
using zvk_net::session::End;

std::optional<std::uint32_t> read_u32(std::string_view piece) {
    if (piece.starts_with('+')) piece.remove_prefix(1);
    // Ten digits can't overflow the 64-bit value, so the range is tested once at the end:
    // 4294967295 passes and 4294967296 doesn't.
    if (piece.empty() || piece.size() > 10) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : piece) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

bool in(const std::vector<std::uint32_t>& list, std::uint32_t value) {
    for (const std::uint32_t v : list)
        if (v == value) return true;
    return false;
}

}  // namespace

// At 24 ticks a second, 2.5 s gives 60. Zero, negative and NaN all fail the first test and give
// 1440, one minute. Huge times are capped, as converting them to 32 bits would be undefined.
std::uint32_t target_ticks(double seconds) {
    if (!(seconds > 0)) return 1440;
    const double ticks = seconds * 24.0;
    if (!(ticks < 4294967295.0)) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(ticks);
}

// Pieces that aren't numbers are skipped: "10, x,20" gives 10 and 20. An empty text yields one
// empty piece, which is skipped as well.
std::vector<std::uint32_t> pause_list(std::string_view text) {
    std::vector<std::uint32_t> out;
    if (first_bad_utf8(text)) return out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        if (auto v = read_u32(zvk_core::trim_white_space(text.substr(start, comma - start)))) out.push_back(*v);
        start = comma + 1;
    }
    return out;
}

// The input follows from the state, the delay and the frame count alone, so a run can be repeated.
// The order of the five draws is part of that: moving one changes all the later input.
Record Bot::next(std::uint32_t delay, std::uint32_t frames_run) {
    const auto draw = [this] {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so they are shifted out.
        return state >> 8;
    };
    const std::uint32_t jitter = draw() % 100;
    // Widened before adding so the sum can't wrap. The stick goes round once in 240 frames: delay
    // 3 and frame 237 give step 0.
    const auto step = static_cast<double>((std::uint64_t{delay} + frames_run) % 240);
    // (2π × step) / 240, in that order: both machines must get the same bits.
    const double theta = 2 * std::numbers::pi * step / 240.0 + jitter / 400.0;
    const double c = zvk_sim::fmath::cos(theta), s = zvk_sim::fmath::sin(theta);
    Record out;
    zvk_sim::human::Input& in = out.input;
    in.action_pressed = in.action_held = draw() % 30 == 0;
    in.shoot_pressed = in.shoot_held = draw() % 50 == 0;
    in.boost_pressed = in.boost_held = draw() % 8 == 0;
    const bool grab = draw() % 20 == 0;
    in.stick = {c, 0, s};
    in.raw = {c, 0, -s};
    out.pad.stick = {s, c};
    out.pad.boost_held = out.pad.boost_pressed = in.boost_held;
    out.pad.grab_held = grab;
    return out;
}

// Works without a session or a measured round trip, showing 0 for the missing numbers and "none"
// for the end.
std::string result_text(const Online& online, const zvk_sim::world::Match& match, std::uint32_t frames_run) {
    zvk_sim::text::NumberMemo memo;
    const auto& session = online.session;
    const std::uint64_t rtt =
        session && session->rtt()
            ? static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(*session->rtt()).count())
            : 0;
    const std::string end = session && session->end() ? session->end()->text() : std::string("none");
    return fmt::format("seat {}\nframes {}\ntick {}\nscore {} {}\nchecksum {:016x}\nrtt_ms {}\ndelay {}\nend {}\n",
                       online.seat, frames_run, match.tick, match.teams[0].score, match.teams[1].score,
                       match.checksum(memo), rtt, session ? session->delay() : 0, one_line(end));
}

zvk_core::Result<void, std::string> headless(const Args& args, Online& online, zvk_sim::world::Match& match) {
    if (auto connected = online.connect(); !connected) return tl::make_unexpected(failed(connected.error()));

    const std::uint32_t target = target_ticks(args.time);
    Bot bot = Bot::for_seat(online.seat);
    const char* pauses_text = std::getenv("ZVK_BOT_PAUSE");
    const std::vector<std::uint32_t> pauses = pauses_text ? pause_list(pauses_text) : std::vector<std::uint32_t>{};
    std::uint32_t frames_run = 0;
    play::Fade fade;
    zvk_net::Instant next = online.clock->now();

    while (match.tick < target) {
        // Frames can run without moving the tick on, so they have a limit of their own: a target
        // of 1440 ticks allows 5760 frames.
        if (std::uint64_t{frames_run} >= 4ull * target || match.finished) break;
        online.poll();
        if (online.session && online.session->end()) break;
        const zvk_net::Instant now = online.clock->now();
        // A peer that keeps talking without sending frames would hold the
        // loop for ever.
        if (online.stalled_since && now - *online.stalled_since >= stall_limit) {
            online.session->close("left the game");
            return tl::make_unexpected(failed("online: no frames from the other player for 10 s"));
        }
        // Until the next frame is due the loop naps for 1 ms at a time, so the session is still
        // polled.
        if (now < next) {
            std::this_thread::sleep_for(1ms);
            continue;
        }
        if (in(pauses, frames_run)) online.pause_wanted = true;
        online.poll();
        if (!online.session) {
            std::this_thread::sleep_for(1ms);
            continue;
        }
        if (online.wants_input()) online.send_input(bot.next(online.session->delay(), frames_run));
        const std::optional<Frame> frame = online.take_frame();
        if (!frame) {
            std::this_thread::sleep_for(1ms);
            continue;
        }
        const zvk_net::Duration length = online.session->tick_length();
        // Being late is made up for by at most one tick. After a long stall the schedule restarts
        // from one tick before now, instead of rushing through all the missed frames.
        next = std::max(next, online.clock->now() - zvk_net::session::tick) + length;
        online.run(match, fade, *frame);
        ++frames_run;
    }

    const auto& end = online.session->end();
    // A player leaving is a normal end and still gives a result; any other kind is an error and
    // writes no file.
    if (end && end->kind != End::Kind::Left) return tl::make_unexpected(fmt::format("online: {}", one_line(end->text())));

    // The session is polled for another half second before it is closed, so traffic still under
    // way can be handled.
    const auto linger_until = online.clock->now() + 500ms;
    while (online.clock->now() < linger_until) {
        online.session->poll();
        std::this_thread::sleep_for(5ms);
    }
    const std::string text = result_text(online, match, frames_run);
    online.session->close("left the game");
    {
        std::ofstream out(*args.out, std::ios::binary | std::ios::trunc);
        if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closed by hand because a failed flush shows in the stream's state only here; the
        // destructor would drop it.
        if (out) out.close();
        if (!out)
            return tl::make_unexpected(
                failed(fmt::format("{}: {}", *args.out, std::error_code(errno, std::generic_category()).message())));
    }
    if (!online.log_written && std::getenv("ZVK_ONLINE_LOG")) online.write_log();
    status(fmt::format("end {} {}", match.teams[0].score, match.teams[1].score));
    std::cerr << text;
    return {};
}

}  // namespace zvk_game::online
