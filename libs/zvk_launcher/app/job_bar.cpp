/*
 * Turns the counters of a job into the bar's fill and its text, both as done over total.
 */
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "gui/progress.hpp"
#include "zvk_launcher/app/job.hpp"

namespace zvk_launcher::app {

namespace {
constexpr gui::Rgba gold{212, 166, 74, 255};
}

std::string bar_text(setup::Progress& progress, std::string_view label) {
    const std::uint64_t done = progress.done.load(std::memory_order_relaxed);
    const std::uint64_t total = progress.total.load(std::memory_order_relaxed);
    // A total of zero would divide by zero, so it counts as 0. For ties, 1 of 8 is 12.5 and
    // becomes 12, while 3 of 8 is 37.5 and becomes 38.
    const float fraction = total == 0 ? 0.0f : float(done) / float(total);
    // The default rounding mode takes a tie to the even number.
    const double percent = std::clamp(std::nearbyint(double(fraction) * 100), 0.0, 1e15);
    return fmt::format("{} {}%  {}", label, static_cast<long long>(percent), progress.stage_text());
}

void draw_bar(gui::Context& context, setup::Progress& progress, std::string_view label) {
    // `bar_text` loads the counters again, so the text can be newer than the fill.
    const std::uint64_t done = progress.done.load(std::memory_order_relaxed);
    const std::uint64_t total = progress.total.load(std::memory_order_relaxed);
    gui::progress_bar(context, total == 0 ? 0.0f : float(done) / float(total), bar_text(progress, label), gold);
}

}  // namespace zvk_launcher::app
