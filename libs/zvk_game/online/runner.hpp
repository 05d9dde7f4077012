#pragma once
// The runner of one online match on one machine: it completes the session
// the command set up, turns the local player's controls into one input
// record per frame, runs every frame both records are known for, keeps a
// log line per frame, reports start, full time and end as status lines,
// and says what the banner shows. The host's input drives team 0 and the
// joiner's team 1 on both machines.
//
// Single-threaded: the window's event loop or the headless loop drives it.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zvk_core/result.hpp"
#include "zvk_game/arena/arena.hpp"
#include "zvk_game/online/banner.hpp"
#include "zvk_game/online/record.hpp"
#include "zvk_game/play/controls.hpp"
#include "zvk_game/play/fade.hpp"
#include "zvk_game/play/input.hpp"
#include "zvk_net/clock.hpp"
#include "zvk_net/session/host.hpp"
#include "zvk_net/session/joining.hpp"
#include "zvk_net/session/session.hpp"
#include "zvk_sim/text_writer.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_game::online {

// How long a wait for a frame goes unshown, and how long the headless run
// waits for one at most.
inline constexpr zvk_net::Duration shown_wait = std::chrono::milliseconds(400);
inline constexpr zvk_net::Duration stall_limit = std::chrono::seconds(10);

// The session still to be started.
struct HostPending {
    zvk_net::session::Welcomed welcomed;
    std::optional<std::uint32_t> delay;
    std::uint64_t checksum = 0;
};
struct JoinPending {
    zvk_net::session::Joining joining;
    std::uint64_t checksum = 0;
};
struct Pending {
    std::variant<HostPending, JoinPending> kind;

    // Blocks until play starts; "start {delay} {rtt}" on success.
    static zvk_core::Result<zvk_net::session::Session, zvk_net::session::Error> finish(Pending pending);
};

// One agreed frame: both raw records (seat 0's first) and what they say.
struct Frame {
    std::array<std::vector<std::uint8_t>, 2> raw;
    std::array<Record, 2> records;
};

// What `run` did.
struct Ran {
    bool paused = false;
    bool stepped = false;
    bool restart_begun = false;
};

using Lines = std::array<std::string, 2>;

struct Online {
    Banner banner;
    std::vector<std::string> log;
    std::optional<zvk_net::session::Session> session;
    std::optional<Pending> pending;
    std::optional<zvk_net::Instant> stalled_since;
    std::uint32_t seat = 0;
    bool paused = false;
    bool pause_wanted = false;
    bool over_told = false;
    bool full_time = false;
    bool log_written = false;
    zvk_sim::text::NumberMemo memo;
    std::shared_ptr<const zvk_net::Clock> clock;

    static Online create(std::uint32_t seat, std::optional<Pending> pending,
                         std::shared_ptr<const zvk_net::Clock> clock = zvk_net::steady_clock());

    // Starts the pending session; nothing to do without one.
    zvk_core::Result<void, std::string> connect();
    // Services the session; tells its end once, writing the frame log when
    // the end calls for it.
    void poll();
    // The lockstep takes this side's next record: the session goes on and
    // its local queue ends at or before the current frame plus the delay.
    bool wants_input() const;
    // Sends one record with the pause request as its toggle, which clears it.
    void send_input(Record record);
    // The next agreed frame, decoded, with the pause flipped once when
    // either record toggles it; none sets the stall instant.
    std::optional<Frame> take_frame();
    // poll, the local record from the controls when due, take_frame.
    std::optional<Frame> frame(controls::Controls& controls, const play::Forward& forward, bool combos);
    // Runs one agreed frame; `arena` gets the tick after a step.
    Ran run(zvk_sim::world::Match& match, play::Fade& fade, const Frame& frame, arena::Arena* arena = nullptr);
    // The banner's two lines, or none.
    std::optional<Lines> message() const;
    // "online-frames-{seat}.txt" in the pack library's logs folder.
    void write_log();
};

// The local player's record from the controls' pad, as the offline tick
// reads it; the combo flags only with `combos`.
Record local_record(const zvk_sim::human::Pad& pad, const play::Forward& forward, bool combos);

// "{frame} {seat 0 hex} {seat 1 hex} {paused} {checksum:016x}".
std::string log_line(std::uint32_t frame, const Frame& ran, bool paused, std::uint64_t checksum);

}  // namespace zvk_game::online
