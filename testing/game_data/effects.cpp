#include "testing/effect_stadium.hpp"
#include "testing/game_data/areas.hpp"

namespace zvk_testing::game_data {

void write_effects(Sink& sink) {
    // The hoops' single-hoop model comes with the stadium area.
    for (const auto& [name, bytes] : zvk_testing::fx::effects("sum_fe", "hoopnorm")) sink.put(name, bytes);
}

}  // namespace zvk_testing::game_data
