#pragma once
// The goal effect's timing and size settings, from goalfx.cli.

#include <array>
#include <string_view>

namespace zvk_game::fx {

// StartTime, MidTime, EndTime, FadeInTime, FadeOutTime, SizeStart, SizeMid, SizeEnd.
using GoalTimes = std::array<float, 8>;

struct GoalRender {
    GoalTimes ring{0, 0.3f, 0.9f, 0.4f, 0.8f, 0.4f, 1.0f, 1.6f};
    GoalTimes flare{0, 0.7f, 1.0f, 0.01f, 0.7f, 0, 1.5f, 3.0f};
    GoalTimes sphere{0, 0.3f, 0.6f, 0.01f, 0.5f, 0.4f, 0.5f, 0.6f};
    float Size = 3.0f;
    float RotSpeed = 0;
    bool operator==(const GoalRender&) const = default;

    // Lines "GoalRender.<...> <number>"; anything else, and any value that
    // is not a finite number, leaves the settings as they are.
    void apply(std::string_view text);
};

}  // namespace zvk_game::fx
