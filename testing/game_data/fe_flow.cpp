#include "testing/game_data/fe_flow.hpp"

#include <string>

#include <fmt/format.h>

#include "testing/fe_script.hpp"
#include "testing/flow_writer.hpp"
#include "testing/screens_writer.hpp"
#include "zvk_vrell/memcard/image.hpp"

namespace zvk_testing::game_data {
namespace {

using namespace fe_script;
using fe_front::assembled;
using zvk_formats::flow::name_hash;

// Load-set slots of the match's sets; the stadium's slot is the one the
// game's stadium codes give england.
constexpr std::uint32_t kStadiumSlot = 11, kFranceSlot = 20, kEnglandSlot = 21, kMatchSlot = 30;
// The backdrop stadium behind the menus, loaded from the title on.
constexpr std::uint32_t kBackdropSlot = 12;
// The front-end speech requests: greeting, menu remark and the
// exhibition's call to pick the teams.
constexpr int kGreeting = 17, kRemark = 1, kPickTeams = 5;
// The music's volume channel, and the bits of 0.5 as a level.
constexpr int kMusicChannel = 3;
const std::string kHalf = float_word(0.5f);
constexpr std::uint32_t kGeneral = 11;  // the handler of the engine's general calls

std::string set_u32(std::string_view name, std::uint32_t value) {
    return native_call("DataStore_SetU32", {"CNSTU4 " + h(name), fmt::format("CNSTU4 {}", value), "CNSTI4 0"});
}

// A screen's caption, string `string` in `font` centred on row `y`; its
// width from the text's length at the fonts' advance.
std::string caption(std::uint32_t id, std::uint32_t string, std::uint32_t font, int y) {
    const auto length = static_cast<int>(caption_text(string).size());
    return text_run(id, string, font, placed(256 - length * 4 * kFontScale / 2, y));
}

// One screen's layer: its picture of that size in the middle of its backdrop,
// leaving by exit 0 on accept (when `leaves`), with `code` before its data,
// `chunks` on its picture's sprite and `objects` drawn over it.
std::string screen_layer(std::string_view name, std::uint32_t id, std::uint32_t backdrop, std::uint32_t picture,
                         int width, int height, bool leaves, const std::string& code, const std::string& objects,
                         const std::string& chunks = {}) {
    std::string text = fmt::format(".header {}\n", h(name)) + transition_fns() + code;
    if (leaves) text += native_fn("go", "General_RequestExit", {kSelf, "CNSTI4 0", "CNSTI4 0"});
    text += fmt::format(".data\n.global _LayerData\n    .tag NULL\n    .word {} 0\n", id);
    text += sprite(id + 1, kPort0 | kSized,
                   placed(256 - width / 2, 240 - height / 2) + sized(width, height) + (leaves ? handler(Accept, "go") : "") +
                       handler(PreTransition, "pre") + handler(PostTransition, "post") + chunks,
                   picture, kAlpha, 1);
    text += sprite(id + 2, kSized, sized(512, 512), backdrop, kCopy);
    return text + objects + "    .word 1\n    .word 0\n";
}

// The exhibition: France against England at england, skill 2, after the
// cup movie. Its menu's first entry goes on to the save, the second to the
// match; each entry is its own exit, and the chosen one is lit.
std::string exhibition_source(std::uint32_t backdrop, const std::array<std::uint32_t, 3>& buttons, std::uint32_t font) {
    std::string code = ".header " + h("exhibition") + "\n" + transition_fns();
    code += ".func __Initialise\n    ENTER 0 12\n";
    code += set_u32("StadiumLoadSet", kStadiumSlot) + set_u32("Team1LoadSet", kFranceSlot) +
            set_u32("Team2LoadSet", kEnglandSlot) + set_u32("MatchDescLoadSet", kMatchSlot) +
            set_u32("SkillLevel", 2);
    code += native_call("General_PlayFrontendSpeech", {"CNSTI4 1", fmt::format("CNSTI4 {}", kPickTeams)});
    code += native_call("General_PlayMovie", {"ADDRG movie", "CNSTI4 1"});
    code += "    RETV\n    END\n";
    code += native_fn("go", "General_RequestExit", {kSelf, "ADDRG chosen\n    INDIRI4", "CNSTI4 0"});
    code += tint_fn();
    for (int k = 0; k < 2; ++k)
        code += lit_choice_fns(k, std::nullopt, fmt::format("exhibition entry {} lit", k));
    code += ".data\n.global _LayerData\n    .tag BMNU\n    .word 0 600 " + std::to_string(kPort0) + "\n";
    code += handler(Accept, "go") + handler(PreTransition, "pre") + handler(PostTransition, "post");
    for (int k = 0; k < 2; ++k)
        code += sprite(601 + static_cast<std::uint32_t>(k), kSelectable | kSized,
                       placed(136, 180 + 130 * k) + sized(240, 110) + lit_handlers(k),
                       buttons[static_cast<std::size_t>(2 * k)], kAlpha, 1);
    code += "    .word 1\n";
    code += sprite(610, kSized, sized(512, 512), backdrop, kCopy) + caption(611, kExhibitionText, font, 140);
    return code + "    .word 0\nmovie: .string \"movies/cup.tgq\"\n.bss\nchosen: .space 4\n";
}

// The match's own screen: it starts the match once it is the current
// screen (its layers' construction, not their initialise, which runs while
// the exhibition is still current) and draws nothing, so the match is seen
// whole; the match leaves it when it is over, and leaving it ends the match
// (its restart fade and all) before the menu comes back.
std::string match_source() {
    std::string code = ".header " + h("match") + "\n" + transition_fns();
    code += native_fn("begin", "General_InitMatch", {});
    code += native_fn("end", "General_DeInitMatch", {});
    code += ".data\n.global _LayerData\n" +
            sprite(1000, kPort0,
                   handler(Construct, "begin") + handler(Destruct, "end") + handler(PreTransition, "pre") +
                       handler(PostTransition, "post")) +
            "    .word 0\n";
    return code;
}

// The briefing of the training ground's passing challenge.
std::string training_source(std::uint32_t backdrop, std::uint32_t button, std::uint32_t font) {
    return screen_layer("training", 700, backdrop, button, 240, 120, true,
                        native_fn("__Initialise", "General_PlayChallengeSpeech", {"CNSTI4 3", "CNSTI4 2"}),
                        caption(703, kTrainingText, font, 140));
}

// Saves the game on its first frame and goes back to the menu when the
// card reports the save (the report names the layer, so the sprite that
// leaves is kept; each new layer starts without one).
std::string saving_source(std::uint32_t backdrop, std::uint32_t crest, std::uint32_t font) {
    std::string code = ".func __Initialise\n    ENTER 0 0\n    ADDRG me\n    CNSTI4 0\n    ASGNI4\n    RETV\n    END\n";
    code += native_fn("saved", "General_RequestExit", {"ADDRG me\n    INDIRI4", "CNSTI4 0", "CNSTI4 0"});
    code += ".func save\n    ENTER 0 8\n    ADDRG me\n    INDIRI4\n    CNSTI4 0\n    NEI save_done\n"
            "    ADDRG me\n    " + kSelf + "\n    ASGNI4\n";
    code += native_call("Memcard_EnableMemoryCards", {"CNSTI4 1"});
    code += native_call("Memcard_RegisterStateCB", {kSelf, "CNSTU4 " + h("saved")});
    code += native_call("Memcard_ChangeState", {"CNSTI4 7"});
    code += "save_done:\n    RETV\n    END\n";
    return screen_layer("saving", 800, backdrop, crest, 128, 128, false, code, caption(803, kSavingText, font, 320),
                        handler(PerFrame, "save")) +
           ".bss\nme: .space 4\n";
}

// The strings of the screens' captions and the menu's labels, and the
// menu's labels in the captions' font.
void add_captions(fe_front::Options& options, std::uint32_t font) {
    for (std::uint32_t id : {kExhibitionText, kTrainingText, kSavingText})
        options.strings.emplace_back(id, std::string(caption_text(id)));
    options.menu_font = font;
    options.menu_labels = {kExhibitionText, kTrainingText, kOptionsText};
}

// Options: on entry it asks for the three sound levels (all channels in
// one frame); accept picks the first display mode and sets the music to
// half; back returns to the group "Main".
std::string options_source(std::uint32_t backdrop, std::uint32_t button, std::uint32_t font) {
    std::string code = ".func __Initialise\n    ENTER 0 8\n";
    for (int channel = 1; channel <= 3; ++channel)
        code += native_call("General_AudioVolumeEvent", {fmt::format("CNSTI4 {}", channel), "CNSTI4 0"});
    code += "    RETV\n    END\n";
    code += fmt::format(".func apply\n    ENTER 0 8\n{}{}    RETV\n    END\n",
                        native_call("General_ChangeDisplay", {"CNSTI4 0"}),
                        native_call("General_AudioVolumeEvent", {fmt::format("CNSTI4 {}", kMusicChannel), kHalf}));
    code += native_fn("back", "General_RequestExitToNode", {kSelf, "CNSTU4 " + h("Main"), "CNSTI4 1"});
    return screen_layer("options", 900, backdrop, button, 240, 120, false, code,
                        caption(903, kOptionsText, font, 140), handler(Accept, "apply") + handler(Back, "back"));
}

}  // namespace

std::string_view caption_text(std::uint32_t string) {
    switch (string) {
    case kExhibitionText: return "Exhibition";
    case kTrainingText: return "Training";
    case kSavingText: return "Saving...";
    case kOptionsText: return "Options";
    default: return {};
    }
}

GameFront game_front(std::uint32_t backdrop, std::uint32_t crest, std::uint32_t font,
                     const std::array<std::uint32_t, 3>& buttons) {
    fe_front::Options options;
    options.title_backdrop = backdrop;
    options.title_crest = crest;
    options.title_font = font;
    // The menu over the backdrop stadium, which the camera of the shared
    // layer looks at from the stand towards one end's hoops.
    options.menu_pictures = buttons;
    options.lit_menu = true;
    options.bg_objects = camera(104, {50, 26, 50}, {0.33f, -0.08f, -0.94f}, 50, 1, 3000);
    add_captions(options, font);
    // The title greets, asks for the intro cutscene and keeps the last word
    // the engine tells its layer in "TitleHeard".
    options.title_code = ".func __Initialise\n    ENTER 0 8\n" +
                         native_call("General_PlayFrontendSpeech", {"CNSTI4 1", fmt::format("CNSTI4 {}", kGreeting)}) +
                         native_call("General_PlayCutScene", {"CNSTI4 0"}) + "    RETV\n    END\n" +
                         native_fn("heard", "DataStore_SetU32", {"CNSTU4 " + h("TitleHeard"), "ADDRF 4\n    INDIRI4", "CNSTI4 0"});
    options.title_chunks = handler(kGeneral, "heard");
    // Reaching the menu enters the front end: the backdrop and its hoops show.
    options.menu_code = ".func __Initialise\n    ENTER 0 8\n" + native_call("General_EnableStadiumRender", {"CNSTI4 1"}) +
                        native_call("General_FrontendEntry", {"CNSTI4 1"}) +
                        native_call("General_PlayFrontendSpeech", {"CNSTI4 1", fmt::format("CNSTI4 {}", kRemark)}) +
                        "    RETV\n    END\n";
    // What the match reads, and every entry a save holds.
    for (const char* name : {"StadiumLoadSet", "Team1LoadSet", "Team2LoadSet", "MatchDescLoadSet", "SkillLevel", "TitleHeard"})
        options.store_entries.push_back({name_hash(name)});
    for (std::uint32_t hash : zvk_vrell::memcard::kSavedEntries) {
        bool made = false;
        for (const auto& e : options.store_entries) made = made || e.hash == hash;
        if (!made) options.store_entries.push_back({hash});
    }

    GameFront out{fe_front::build(options), {}};
    fe_front::Front& f = out.front;
    f.scripts.emplace_back("exhibition.vso", assembled(exhibition_source(backdrop, buttons, font)));
    f.scripts.emplace_back("training.vso", assembled(training_source(backdrop, buttons[1], font)));
    f.scripts.emplace_back("saving.vso", assembled(saving_source(backdrop, crest, font)));
    f.scripts.emplace_back("match.vso", assembled(match_source()));
    for (auto& [name, bytes] : f.scripts)
        if (name == "options.vso") bytes = assembled(options_source(backdrop, buttons[2], font));

    flow::File graph;
    graph.roots = {0};
    graph.groups = {{"Main", 0, 8, {}}};
    graph.nodes = {
        {.name = "Title", .links = {flow::Link{1, 0}}},
        {.name = "Menu", .links = {flow::Link{4, 0}, flow::Link{5, 0}, flow::Link{2, 0}}},
        {.name = "Options", .links = {flow::Link{0, 1}}},
        {.name = "Orphan", .links = {flow::Link{0, 0}}},
        {.name = "Exhibition", .links = {flow::Link{6, 0}, flow::Link{7, 0}}},
        {.name = "Training", .links = {flow::Link{1, 0}}},
        {.name = "Saving", .links = {flow::Link{1, 0}}},
        // Exit 1 is the match's own leave request once it is over.
        {.name = "Match", .links = {flow::Link{1, 0}, flow::Link{1, 0}}},
    };
    f.flow = flow::write(graph);

    using L = screens::Layer;
    const L bg{"0", "bg", "bg.vso", "noreload"};
    // The exhibition loads the match's sets while the player picks; the
    // match keeps them.
    const std::vector<std::string> match_sets = {"Common", "Stadium_England", "Team_France", "Team_England",
                                                 "Match_Skyhoop"};
    const std::vector<screens::Screen> list = {
        {"Title", {"Common", "TitleSet", "Stadium_Frontend"}, {bg, L{"1", "title", "title.vso", "reload"}}},
        {"Menu", {"Common", "@MenuLoadSet", "Stadium_Frontend"}, {bg, L{"1", "menu", "menu.vso", "reload"}}},
        {"Options", {"Common"}, {L{"0", "options", "options.vso", "reload"}}},
        {"Exhibition", match_sets, {bg, L{"1", "exhibition", "exhibition.vso", "reload"}}},
        {"Training", {"Common"}, {bg, L{"1", "training", "training.vso", "reload"}}},
        {"Saving", {"Common"}, {bg, L{"1", "saving", "saving.vso", "reload"}}},
        {"Match", match_sets, {L{"0", "match", "match.vso", "reload"}}},
    };
    const std::string text = screens::write(list);
    f.screens.assign(text.begin(), text.end());

    std::uint32_t slot = 0;
    for (const std::string& name : f.load_sets)
        out.load_sets.push_back({.slot = slot++, .name = name, .entries = {{"FE_" + name, fmt::format("frontend\\{}", name)}}});
    out.load_sets.push_back({.slot = kBackdropSlot,
                             .name = "Stadium_Frontend",
                             .entries = {{"stadium", "stadium\\sum_fe\\gfx"},
                                         {"stadium", "stadium\\sum_fe\\game"},
                                         {"stadium", "stadium\\hoopnorm\\gfx"}}});
    out.load_sets.push_back({.slot = kStadiumSlot,
                             .name = "Stadium_England",
                             .entries = {{"stadium", "stadium\\england\\gfx"},
                                         {"stadium", "stadium\\hoopnorm\\gfx"},
                                         {"audio", "Audio\\Stadium\\Brk_Sum"}}});
    out.load_sets.push_back({.slot = kFranceSlot, .name = "Team_France", .entries = {{"team", "teams\\France"}}});
    out.load_sets.push_back({.slot = kEnglandSlot, .name = "Team_England", .entries = {{"team", "teams\\England"}}});
    out.load_sets.push_back({.slot = kMatchSlot, .name = "Match_Skyhoop", .entries = {{"matchdesc", "match\\skyhp"}}});
    for (const exe::LoadSet& set : out.load_sets)
        if (set.slot >= kStadiumSlot) f.load_sets.push_back(set.name);
    return out;
}

}  // namespace zvk_testing::game_data
