/*
 * Drives one online match frame by frame over a lockstep session. `connect` turns the pending
 * set-up into the session. After that `frame` services the session, sends the local record when
 * one is due and hands back a frame once both records are there; `run` takes that frame, steps the
 * match unless paused and reports the checksum to the session. The pause flag, the stall instant
 * and the told-once flags in `Online` carry over between calls, and `message` picks the banner
 * text from them and from the session's end.
 */
#include "zvk_game/online/runner.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "zvk_game/online/status.hpp"
#include "zvk_game/play/tick.hpp"
#include "zvk_packs/library.hpp"

namespace zvk_game::online {

namespace {

using zvk_net::session::End;
using zvk_net::session::Session;

// No measurement counts as 0, and part milliseconds are dropped: 12.9 ms gives 12.
std::uint64_t whole_ms(std::optional<zvk_net::Duration> d) {
    if (!d) return 0;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(*d).count());
}

std::string hex(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) out += fmt::format("{:02x}", b);
    return out;
}

}  // namespace

zvk_core::Result<Session, zvk_net::session::Error> Pending::finish(Pending pending) {
    auto started = std::visit(
        [](auto& kind) -> zvk_core::Result<Session, zvk_net::session::Error> {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, HostPending>)
                return zvk_net::session::Welcomed::start(std::move(kind.welcomed), kind.checksum, record_size,
                                                         kind.delay);
            else
                return zvk_net::session::Joining::ready(std::move(kind.joining), kind.checksum, record_size);
        },
        pending.kind);
    if (!started) return started;
    const std::uint64_t rtt = whole_ms(started->rtt());
    // The delay is read back from the session, since `HostPending` may leave it unset and
    // `JoinPending` has none.
    status(fmt::format("start {} {}", started->delay(), rtt));
    say(fmt::format("playing {} (input {} frames late, round trip {} ms)", started->peer().text(), started->delay(),
                    rtt));
    return started;
}

Online Online::create(std::uint32_t seat, std::optional<Pending> pending,
                      std::shared_ptr<const zvk_net::Clock> clock) {
    Online out;
    out.seat = seat;
    out.pending = std::move(pending);
    out.clock = std::move(clock);
    return out;
}

zvk_core::Result<void, std::string> Online::connect() {
    if (!pending) return {};
    Pending taken = std::move(*pending);
    // `pending` is emptied before the start is tried, so a failed start leaves neither a pending
    // set-up nor a session, and a second `connect` does nothing.
    pending.reset();
    auto started = Pending::finish(std::move(taken));
    if (!started) return tl::make_unexpected(started.error().text());
    session.emplace(std::move(*started));
    return {};
}

void Online::poll() {
    if (!session) return;
    session->poll();
    const std::optional<End>& end = session->end();
    if (!end || over_told) return;
    // Set before the reporting, so that later polls of the ended session return above.
    over_told = true;
    status(fmt::format("over {}", end->text()));
    say(end->text());
    // The variable only has to exist: with any value, even an empty one, the log is written
    // whatever the kind of end.
    if (end->kind == End::Kind::OutOfStep || std::getenv("ZVK_ONLINE_LOG")) write_log();
}

bool Online::wants_input() const {
    if (!session || session->end()) return false;
    const auto& lockstep = session->lockstep();
    // With 10 frames run and a delay of 3, a queue ending at 13 still takes a record and one
    // ending at 14 does not. The sum is made in 64 bits so that it cannot wrap.
    return lockstep.local_end() <= std::uint64_t{lockstep.ran()} + lockstep.delay();
}

void Online::send_input(Record record) {
    if (!session) return;
    // Overwrites whatever pause the caller put in the record. The return above comes first, so a
    // request made without a session is kept.
    record.pause = std::exchange(pause_wanted, false);
    const RecordBytes bytes = pack(record);
    session->input(bytes);
}

std::optional<Frame> Online::take_frame() {
    auto ready = session ? session->ready() : std::nullopt;
    if (!ready) {
        // Only the first miss sets the instant; setting it on each miss would restart the wait and
        // `message` would not see it grow.
        if (!stalled_since) stalled_since = clock->now();
        return std::nullopt;
    }
    stalled_since.reset();
    Frame out;
    out.raw = {std::move(ready->first), std::move(ready->second)};
    for (std::size_t s = 0; s < 2; ++s) out.records[s] = unpack(out.raw[s]);
    // Both toggles on one frame count as one: two players who pause together get a pause, not two
    // flips that cancel out.
    if (out.records[0].pause || out.records[1].pause) paused = !paused;
    return out;
}

std::optional<Frame> Online::frame(controls::Controls& controls, const play::Forward& forward, bool combos) {
    poll();
    if (!session) return std::nullopt;
    if (wants_input()) {
        // The controls advance only when a record is due, so they tick once per record sent and
        // not once per call.
        controls.tick();
        send_input(local_record(controls.pad, forward, combos));
    }
    return take_frame();
}

Ran Online::run(zvk_sim::world::Match& match, play::Fade& fade, const Frame& frame, arena::Arena* arena) {
    for (std::size_t s = 0; s < 2; ++s) {
        zvk_sim::world::Team& team = match.teams[s];
        team.input = frame.records[s].input;
        team.boost_hold = play::boost_hold(team.boost_hold, team.input.boost_held);
        if (match.race) match.race->seekers[s].pad = frame.records[s].pad;
    }
    Ran out;
    out.paused = paused;
    if (!paused) {
        const play::Stepped stepped = play::step_match(match, fade, arena);
        out.stepped = stepped.stepped;
        out.restart_begun = stepped.whistle;
    }
    // A paused frame is also checksummed, logged and reported to the session. The lockstep thus
    // keeps moving during a pause, which lets the record that ends the pause come through.
    const std::uint64_t checksum = match.checksum(memo);
    if (session) {
        // The frame number is read before `session->ran`, so that the line carries the number of
        // the frame just run.
        log.push_back(log_line(session->lockstep().ran(), frame, paused, checksum));
        session->ran(checksum);
    }
    if (match.finished && !full_time) {
        full_time = true;
        status(fmt::format("end {} {}", match.teams[0].score, match.teams[1].score));
    }
    return out;
}

std::optional<Lines> Online::message() const {
    if (!session) return std::nullopt;
    // The order of the tests is the priority: an end hides a stall, a stall hides full time, and
    // full time hides the pause.
    if (const std::optional<End>& end = session->end()) {
        switch (end->kind) {
            case End::Kind::Left:
                return Lines{fmt::format("The other player left ({}).", one_line(end->reason)), "Escape to leave"};
            case End::Kind::Lost: return Lines{"The connection to the other player was lost.", "Escape to leave"};
            case End::Kind::OutOfStep:
                return Lines{fmt::format("The two games went out of step (frame {}).", end->tick), "Escape to leave"};
            case End::Kind::Closed: return Lines{"You left the game.", "Escape to leave"};
        }
    }
    if (stalled_since && clock->now() - *stalled_since > shown_wait) {
        // Whole seconds, rounded down: 1.9 s of silence still reads as a slow connection, 2.4 s as
        // nothing heard for 2 s.
        const auto heard = std::chrono::duration_cast<std::chrono::seconds>(session->silence()).count();
        return Lines{"Waiting for the other player...",
                     heard < 2 ? std::string("the connection is slow") : fmt::format("nothing heard for {} s", heard)};
    }
    if (full_time) return Lines{"Full time", "Escape to leave"};
    if (paused) return Lines{"Paused", "P to play on"};
    return std::nullopt;
}

void Online::write_log() {
    log_written = true;
    std::filesystem::path folder = ".";
    if (const auto library = zvk_packs::library_dir()) {
        folder = *library / "logs";
        std::error_code ignored;
        // An error here is dropped because a folder that could not be made shows up as a failed
        // open below, which is reported.
        std::filesystem::create_directories(folder, ignored);
    }
    const std::filesystem::path path = folder / fmt::format("online-frames-{}.txt", seat);
    std::string text = "# frame, team 0's input, team 1's input, paused, checksum after\n";
    for (const std::string& line : log) {
        text += line;
        text += '\n';
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes what is still buffered, so the stream is tested again afterwards to catch a
    // write that fails only then.
    if (out) out.close();
    if (!out) {
        say(fmt::format("{}: {}", path.string(), std::error_code(errno, std::generic_category()).message()));
        return;
    }
    say(fmt::format("the frames run are in {}", path.string()));
}

// The pause stays false here; `send_input` fills it in.
Record local_record(const zvk_sim::human::Pad& pad, const play::Forward& forward, bool combos) {
    Record out;
    out.input = play::team_input(pad, forward, combos);
    out.pad = play::seeker_pad(pad);
    return out;
}

// The records are logged as the raw bytes exchanged, 72 hex digits for a 36-byte one, so that logs
// from two machines can be compared line by line.
std::string log_line(std::uint32_t frame, const Frame& ran, bool paused, std::uint64_t checksum) {
    return fmt::format("{} {} {} {} {:016x}", frame, hex(ran.raw[0]), hex(ran.raw[1]), paused ? 1 : 0, checksum);
}

}  // namespace zvk_game::online
