/*
 * Makes one settings text from four keys, with mixed letter case in the key paths, a comment after
 * one value and exponent notation in another.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/effect_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_fx_goal_render() {
    std::vector<Seed> out;
    // 1e3 is 1000 to a parser that takes exponents.
    out.push_back(seed_text("settings", zvk_testing::fx::write_cli({{"GoalRender.Flare.SizeEnd", "4"},
                                                                    {"GoalRender.ring.MidTime", "0.5"},
                                                                    {"GoalRender.Size", "2 # big"},
                                                                    {"GoalRender.RotSpeed", "1e3"}})));
    return out;
}

}  // namespace zvk_fuzz
