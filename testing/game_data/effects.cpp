#include "testing/effect_stadium.hpp"
#include "testing/game_data/areas.hpp"
#include "testing/game_data/scenery.hpp"

namespace zvk_testing::game_data {

void write_effects(Sink& sink) {
    // The hoops' single-hoop model comes with the stadium area.
    for (const auto& [name, bytes] : zvk_testing::fx::effects("sum_fe", "hoopnorm")) sink.put(name, bytes);
    // The hoop the matches show, in place of the effects' flat one.
    sink.put("stadium/hoopnorm/gfx/singlehoop.fpm", hoop_model());
}

}  // namespace zvk_testing::game_data
