// One front-end frame as the live game runs it, without sound or
// cutscenes, and the fixed 1/24 s step over the GUI's frames.

#include <ostream>

#include "zvk_game/fe/current_screen.hpp"
#include "zvk_studio/screens/screens.hpp"

namespace zvk_studio::screens {

void Session::tick(std::uint32_t width, std::uint32_t height) {
    auto& host = flow.host;
    for (auto& pad : host.pads.input) pad.fill(0);
    if (press && *press < host.pads.input[0].size()) host.pads.input[0][*press] = 1;
    press.reset();

    flow.manager.frame(host, flow.vm);
    if (disc) {
        disc->set_loaded(flow.manager, flow.load_sets);
        const auto [aw, ah] = fit.area(width, height);
        disc->set_screen(aw, ah);
    }
    host.extension = {-fit.min[0], -fit.min[1]};

    // The studio plays no cutscenes: each request is over at once, and the
    // scripts' errors about it are nobody's business here.
    std::ostream dropped(nullptr);
    zvk_game::fe::CutsceneAnswers answers{events_seen};
    answers.frame(flow, dropped);
    events_seen = answers.seen;

    host.audio_events.clear();
    applied = host.adjustments;
    drawn = flow.draw(disc);
    ++frames;
}

bool Session::step(std::chrono::steady_clock::time_point now, std::uint32_t width, std::uint32_t height) {
    const double dt = last_frame ? std::chrono::duration<double>(now - *last_frame).count() : 0.0;
    last_frame = now;
    if (!playing) {
        carry = 0;
        return false;
    }
    carry = std::min(carry + std::max(dt, 0.0), kMaxCarry);
    while (carry >= kTick) {
        carry -= kTick;
        tick(width, height);
    }
    return true;
}

}  // namespace zvk_studio::screens
