// The front end: the game's flow (fe_flow) laid out where the game keeps
// it, a script naming resources of every kind with the files they name,
// the string tables of two languages, and the old executable with its
// load-set and card tables at the folder's top.
#include <array>

#include <fmt/format.h>

#include "testing/btf_writer.hpp"
#include "testing/exe_writer.hpp"
#include "testing/fas_writer.hpp"
#include "testing/fe_front.hpp"
#include "testing/ffn_writer.hpp"
#include "testing/game_data/areas.hpp"
#include "testing/game_data/fe_flow.hpp"
#include "testing/game_data/paint.hpp"
#include "testing/game_data/title_art.hpp"
#include "testing/sts_writer.hpp"
#include "testing/vso_assembler.hpp"
#include "testing/wipe_writer.hpp"
#include "zvk_formats/name_hash.hpp"

namespace zvk_testing::game_data {
namespace {

// The resources the title layer draws.
constexpr std::uint32_t kBackdrop = 301, kCrest = 305, kTitleFont = 306;
// The menu's buttons: exhibition, training, options.
constexpr std::array<std::uint32_t, 3> kButtons = {307, 308, 309};
// Runs parallel to kButtons: entry k is both the name in the record of id kButtons[k] and the stem
// of the .fsh file written under frontend/Title, so a change of order or spelling must suit both
// uses.
constexpr const char* kButtonNames[] = {"btn_match", "btn_train", "btn_options"};

// One clip that moves bone 0 between two keys over frames 0 to 30, which at 30 frames a second is
// one second. The last key's time equals end_frame, so the keys span the whole clip.
std::vector<std::uint8_t> menu_clips() {
    fas::Anim idle;
    idle.name = "Idle";
    idle.first_frame = 0;
    idle.end_frame = 30;
    idle.fps = 30;
    fas::KeyedChannel sway;
    sway.bone = 0;
    sway.keys = {{0, 0, 0}, {100, 0, 0}};
    sway.times = {0, 30};
    idle.codecs[0].keyed = {sway};
    fas::Set set;
    set.anims = {idle};
    return fas::write(set);
}

// The trigger list is tied to its clip by name alone, so "Idle" must be spelled as in menu_clips.
std::vector<std::uint8_t> menu_triggers() {
    btf::Trigger step;
    step.name = "step";
    step.values = {0.5f};
    btf::Btf file;
    file.lists = {{"Idle", {step}}};
    return btf::write(file);
}

// The title's resources: backdrop, font, wipe, the menu puppet's clips and
// a crest chosen by language through the script's own "PickLogo".
std::vector<std::uint8_t> resources_script() {
    vso::Assembler a;
    a.header_word(zvk_formats::flow::name_hash("resources"));
    // The crest's record below carries the hash of this function's name, so the two spellings must
    // stay the same.
    a.func("PickLogo").enter(0, 0).cnsti(1).op(zvk_formats::vso::Op::RETI).end();
    // Each record has to name a file that write_frontend puts down: FE_Title's lie in
    // frontend/Title, those of Fonts in frontend/Common/Fonts/Latin, FE_Wipes' in frontend/Wipes
    // and FE_Puppets' in frontend/Puppets. The crest alone has a picking function and variants.
    const std::vector<vso::ResourceRecord> records = {
        {kBackdrop, "FE_Title", "backdrop", 0, std::nullopt, {}},
        {302, "Fonts", "menu16", 1, std::nullopt, {}},
        {303, "FE_Wipes", "fade.wpe", 5, std::nullopt, {}},
        {304, "FE_Puppets", "Menu", 6, std::nullopt, {}},
        {kTitleFont, "Fonts", "title24", 1, std::nullopt, {}},
        {kButtons[0], "FE_Title", kButtonNames[0], 0, std::nullopt, {}},
        {kButtons[1], "FE_Title", kButtonNames[1], 0, std::nullopt, {}},
        {kButtons[2], "FE_Title", kButtonNames[2], 0, std::nullopt, {}},
        {kCrest, "FE_Title", "crest", 0, zvk_formats::flow::name_hash("PickLogo"),
         {{"FE_Title", "crest_us", 0}, {"FE_Title", "crest_fr", 0}}},
    };
    vso::resource_data(a, records);
    return a.bytes();
}

}  // namespace

// The ids given to game_front are the ones resources_script declares, so the flow and the script
// speak of the same resources. No put is checked here; write_fresh asks the sink for its status at
// the end.
void write_frontend(Sink& sink) {
    const GameFront game = game_front(kBackdrop, kCrest, kTitleFont, kButtons);
    const fe_front::Front& front = game.front;
    sink.put("frontend/ScrnLst/game.flo", front.flow);
    sink.put("frontend/ScrnLst/Screens.lst", front.screens);
    sink.put("language/INDEX.SDX", front.index);
    sink.put("language/US/COMMON.STS", front.table);
    for (const auto& [name, bytes] : front.scripts) {
        // The session builds its data store from the script so named.
        const std::string file = name == "data.vso" ? "initialisedatastore.vso" : name;
        sink.put("frontend/scripts/" + file, bytes);
    }

    sink.put("frontend/scripts/resources.vso", resources_script());
    sink.put("frontend/Title/backdrop.fsh", canvas_bank("back", title_backdrop(64, 64, false)));
    // The three crests share their size and bank name and differ only in colour, gold here, red
    // for crest_us and blue for crest_fr, so the colour shown tells which file was used.
    sink.put("frontend/Title/crest.fsh", canvas_bank("crst", title_crest(32, 32, {230, 190, 60, 255})));
    sink.put("frontend/Title/crest_us.fsh", canvas_bank("crst", title_crest(32, 32, {200, 60, 60, 255})));
    // k picks the file name and the drawn face together; the bound must equal the length of
    // kButtonNames.
    for (int k = 0; k < 3; ++k)
        sink.put(fmt::format("frontend/Title/{}.fsh", kButtonNames[k]), canvas_bank("butn", menu_button(k)));
    sink.put("frontend/Title/crest_fr.fsh", canvas_bank("crst", title_crest(32, 32, {60, 90, 210, 255})));
    sink.put("frontend/Common/Fonts/Latin/menu16.ffn", ffn::write(ffn::large_face(kFontScale)));
    sink.put("frontend/Common/Fonts/Latin/title24.ffn", ffn::write(ffn::large_face(kFontScale, true)));
    // Three even masks, from 0 through the midpoint 128 to the full 255.
    const wipe::Mask masks[] = {wipe::solid(0), wipe::solid(128), wipe::solid(255)};
    sink.put("frontend/Wipes/fade.wpe", wipe::wipe_file(masks));
    // Clips and triggers share the base name Menu, which is what resource 304 names.
    sink.put("frontend/Puppets/Menu.FAS", menu_clips());
    sink.put("frontend/Puppets/Menu.btf", menu_triggers());

    // The US table comes from game_front but this one is written by hand, so a string added there
    // needs its French text here under the same id.
    sts::Table french;
    french.table = 0;
    french.strings = {{.id = 1, .text = sts::units("Appuyez sur start")},
                      {.id = kOptionsText, .text = sts::units("Options")},
                      {.id = kExhibitionText, .text = sts::units("Match amical")},
                      {.id = kTrainingText, .text = sts::units("Entrainement")},
                      {.id = kSavingText, .text = sts::units("Sauvegarde...")}};
    sink.put("language/FRENCH/COMMON.STS", sts::write(french));

    // The load sets come from the same game_front call as the flow, which keeps the executable's
    // tables in step with it.
    exe::Game exe_game;
    exe_game.load_sets = game.load_sets;
    exe_game.cards = exe::card_table();
    sink.put("ZVK.exe", exe::game_exe(exe_game));
}

}  // namespace zvk_testing::game_data
