// The front end's backdrop in remastered scenery: "packs/test.frontend"
// carries a glTF stadium for "sum_fe" that the game's own hoops and flags
// join.
#include "testing/game_data/areas.hpp"
#include "testing/pack_writer.hpp"

namespace zvk_testing::game_data {

void write_fe_scenery(Sink& sink) {
    for (const auto& [name, bytes] : scenery_files({"stadium.glb", "stands.glb"},
                                                   "Stadium(hoops: true, flags: true, sky_scale: 1.5, far: 6000.0)"))
        sink.put_text("packs/test.frontend/stadiums/sum_fe/" + name, bytes);
}

}  // namespace zvk_testing::game_data
