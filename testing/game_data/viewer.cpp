/*
 * Puts a small bot's model, skeleton, two texture banks and animation set into the sink. Each bank
 * is a check of two colours, and the animations go to a folder outside the model's own.
 */
#include "testing/game_data/areas.hpp"
#include "testing/game_data/shapes.hpp"
#include "testing/viewer_data.hpp"

namespace zvk_testing::game_data {

void write_viewer(Sink& sink) {
    const std::string folder = "root/csmodels/testbot/";
    sink.put(folder + "testbot.fpm", viewer_data::model_bytes());
    sink.put(folder + "testbot.skl", viewer_data::skeleton_bytes());
    sink.put(folder + "body.fsh", check_bank("body", {40, 160, 60, 255}, {30, 130, 50, 255}));
    sink.put(folder + "bot.fsh", check_bank("bot", {230, 60, 40, 255}, {250, 220, 60, 255}));
    sink.put("root/Anims/testbot.fas", viewer_data::animation_set_bytes());
}

}  // namespace zvk_testing::game_data
