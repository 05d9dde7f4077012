// The front end: the screens of testing/fe_front laid out where the game
// keeps them, the string tables of two languages, and the old executable
// with its load-set and card tables at the folder's top.
#include <fmt/format.h>

#include "testing/exe_writer.hpp"
#include "testing/fe_front.hpp"
#include "testing/game_data/areas.hpp"
#include "testing/sts_writer.hpp"

namespace zvk_testing::game_data {

void write_frontend(Sink& sink) {
    const fe_front::Front front = fe_front::build();
    sink.put("frontend/ScrnLst/game.flo", front.flow);
    sink.put("frontend/ScrnLst/Screens.lst", front.screens);
    sink.put("language/INDEX.SDX", front.index);
    sink.put("language/US/COMMON.STS", front.table);
    for (const auto& [name, bytes] : front.scripts) {
        // The session builds its data store from the script so named.
        const std::string file = name == "data.vso" ? "initialisedatastore.vso" : name;
        sink.put("frontend/scripts/" + file, bytes);
    }

    sts::Table french;
    french.table = 0;
    french.strings = {{.id = 1, .text = sts::units("Appuyez sur start")}, {.id = 2, .text = sts::units("Options")}};
    sink.put("language/FRENCH/COMMON.STS", sts::write(french));

    exe::Game game;
    std::uint32_t slot = 0;
    for (const std::string& name : front.load_sets)
        game.load_sets.push_back({.slot = slot++, .name = name,
                                  .entries = {{"FE_" + name, fmt::format("frontend\\{}", name)}}});
    game.cards = exe::card_table();
    sink.put("ZVK.exe", exe::game_exe(game));
}

}  // namespace zvk_testing::game_data
