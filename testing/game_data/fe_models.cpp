// The front end's 3-D objects: the layer "model.vso" with a camera ten
// units before the origin looking at it, a green box there, a puppet on
// the menu's clip set beside it whose model is a card, and a request for
// the album's card "c7" of "FE_Cards", which the card's "card_window"
// shows; the layer's own resources name their files.
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "testing/fe_script.hpp"
#include "testing/game_data/areas.hpp"
#include "testing/game_data/shapes.hpp"
#include "testing/vso_assembler.hpp"

namespace zvk_testing::game_data {
namespace {

using namespace fe_script;

std::string model_layer() {
    std::string text = fmt::format(".header {}\n", h("model"));
    text += ".lit\ncard_package: .string \"FE_Cards\"\ncard_name: .string \"c7\"\n";
    text += native_fn("__Initialise", "General_SetSkyhoopCardTexture", {"ADDRG card_package", "ADDRG card_name"});
    // The layer's own resources: the box, the menu's clip set and the card.
    text += ".lit\nmodels: .string \"FE_Models\"\nbox: .string \"box\"\ncard: .string \"card\"\n"
            "puppets: .string \"FE_Puppets\"\nmenu: .string \"Menu\"\n";
    text += ".data\n.align 4\n.global _ResourceData\n    .word 401 models box 4 0 0 0\n    .word 304 puppets menu 6 0 0 0\n"
            "    .word 402 models card 4 0 0 0\n    .space 28\n";
    text += ".global _LayerData\n    .tag NULL\n    .word 900 0\n";
    // Looking down +z, 45 degrees, from 0.5 to 1000.
    text += camera(901, {0, 0, -10}, {0, 0, 1}, 45, 0.5f, 1000);
    text += "    .tag MODL\n    .word 401 0 902 0\n" + placed_at(0, 0, 0) + "    .word 1\n";
    text += "    .tag PUPT\n    .word 304 402 0 0 0 903 0\n" + placed_at(3, 2, 0) + "    .word 1\n";
    return text + "    .word 1\n    .word 0\n";
}

// A two-sided square of side `size` facing z, textured `texture`.
std::vector<std::uint8_t> square(const std::string& texture, float size) {
    auto draw = quad(2, 0, size, 1, 0);
    draw.flags |= 1u << 21;
    return fpm::write(model_of({texture}, {draw}));
}

}  // namespace

void write_fe_models(Sink& sink) {
    auto layer = vso::assemble(model_layer());
    if (!layer) {
        fmt::print(stderr, "fe_models: {}\n", layer.error());
        std::abort();
    }
    sink.put("frontend/scripts/model.vso", layer->bytes);
    sink.put("frontend/Models/box.fpm", square("boxgreen", 4));
    sink.put("frontend/Models/boxgreen.fsh", check_bank("boxg", {40, 200, 40, 255}, {40, 200, 40, 255}));
    sink.put("frontend/Models/card.fpm", square("card_window", 1.5f));
    sink.put("frontend/Models/card_window.fsh", check_bank("cwin", {90, 90, 90, 255}, {110, 110, 110, 255}));
    sink.put("frontend/Cards/c7.fsh", check_bank("c7", {230, 200, 40, 255}, {230, 200, 40, 255}));
}

}  // namespace zvk_testing::game_data
