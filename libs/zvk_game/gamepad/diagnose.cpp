/*
 * Lists the pads a layer reports, then prints its events until a deadline passes, so that a user
 * can see what the input layer sees. The layer arrives as a result: a failed open ends in one line
 * on stderr, and an opened layer is owned by the call and destroyed with it. The deadline is set
 * after the list is printed, and the loop then drains, flushes and sleeps in turn.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"
#include "zvk_game/gamepad/gamepads.hpp"

namespace zvk_game::gamepad {

namespace {

std::string hex_id(const std::optional<std::uint16_t>& id) {
    return id ? fmt::format("Some({:04x})", *id) : "None";
}

}  // namespace

std::chrono::steady_clock::time_point diagnose_deadline(double seconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    const double room = std::chrono::duration<double>(Clock::time_point::max() - now).count();
    // Stopping at half the room keeps the conversion below inside the clock's integer range
    // despite rounding. The negated test also sends NaN here, since comparing with NaN is false.
    if (!(seconds < room / 2)) return Clock::time_point::max();
    return now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(seconds, 0.0)));
}

std::string description(const PadInfo& pad) {
    return fmt::format("{} (os name {}, vendor {}, product {}, layout {}, mapped {})", pad.name,
                       zvk_core::debug_str(pad.os_name), hex_id(pad.vendor), hex_id(pad.product), pad.layout,
                       pad.mapping ? fmt::format("Some({})", zvk_core::debug_str(*pad.mapping)) : "None");
}

// NaN fails the comparison too and gives 10.
double diagnose_seconds(double time) { return time > 0 ? time : 10.0; }

void diagnose(double seconds) { diagnose_with(open_sdl(), seconds); }

void diagnose_with(zvk_core::Result<std::unique_ptr<Layer>, std::string> opened, double seconds) {
    if (!opened) {
        fmt::print(stderr, "gamepads: {}\n", opened.error());
        return;
    }
    Layer& layer = **opened;
    const std::vector<PadInfo> pads = layer.pads();
    fmt::print("{} pad(s) at start\n", pads.size());
    for (const PadInfo& pad : pads) fmt::print("  {}: {}\n", pad.id, description(pad));
    fmt::print("press buttons and move the sticks for {} s:\n", zvk_core::display(seconds));
    std::fflush(stdout);

    const auto deadline = diagnose_deadline(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        while (std::optional<Event> e = layer.next_event()) {
            // Drops axis values short of half travel: -0.49 is skipped, 0.5 is printed.
            if (e->kind == EventKind::AxisMoved && std::fabs(e->value) < 0.5f) continue;
            if (e->kind == EventKind::Connected) {
                const std::optional<PadInfo> info = layer.info(e->pad);
                fmt::print("  {}: connected: {}\n", e->pad, info ? description(*info) : std::string("?"));
            } else {
                fmt::print("  {}: {}\n", e->pad, describe(*e));
            }
        }
        std::fflush(stdout);
        // Without the pause the loop would spin a core while no events come.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace zvk_game::gamepad
