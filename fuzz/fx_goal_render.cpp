// The goal effect settings script; no setting may come out non-finite.
#include <cmath>
#include <cstdlib>

#include "fuzz/input.hpp"
#include "zvk_game/fx/goal_render.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zvk_game::fx::GoalRender g;
    g.apply(zvk_fuzz::text_of({data, size}));
    for (const auto* times : {&g.ring, &g.flare, &g.sphere}) {
        for (float v : *times) {
            if (!std::isfinite(v)) std::abort();
        }
    }
    if (!std::isfinite(g.Size) || !std::isfinite(g.RotSpeed)) std::abort();
    return 0;
}
