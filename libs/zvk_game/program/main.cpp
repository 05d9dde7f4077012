#include "zvk_game/program/main.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "zvk_assets/vfs.hpp"
#include "zvk_game/commentary/cli.hpp"
#include "zvk_game/cutscene/shot.hpp"
#include "zvk_game/fe/command.hpp"
#include "zvk_game/fe/screen.hpp"
#include "zvk_game/gamepad/gamepads.hpp"
#include "zvk_game/interchange/export.hpp"
#include "zvk_game/live/live.hpp"
#include "zvk_game/movie/movie.hpp"
#include "zvk_game/online/command.hpp"
#include "zvk_game/packs/cli.hpp"
#include "zvk_game/play/play.hpp"
#include "zvk_game/program/args.hpp"
#include "zvk_game/program/fail.hpp"
#include "zvk_game/program/game_data.hpp"
#include "zvk_game/program/list.hpp"
#include "zvk_game/program/pack_start.hpp"
#include "zvk_game/program/usage.hpp"
#include "zvk_game/sim/challenge.hpp"
#include "zvk_game/sim/sim.hpp"
#include "zvk_game/sound/sound.hpp"
#include "zvk_game/textures/textures.hpp"
#include "zvk_game/tools/shot.hpp"
#include "zvk_game/tools/viewer.hpp"

namespace zvk_game {

namespace {

using zvk_assets::vfs::Vfs;

// A command gets the record and the game data; the ones that run for the
// rest of the process keep using both, which `main` holds until exit.
using Run = void (*)(const Args& args, Vfs& vfs);

struct Command {
    std::string_view word;
    Run run;
};

// Command words are matched exactly, letter case included. "challenge" and
// "pads" are not in the usage text but are accepted.
const Command commands[] = {
    {"view", [](const Args& args, Vfs& vfs) { view(args, vfs); }},
    {"shot", [](const Args& args, Vfs& vfs) { shot(args, vfs); }},
    {"list", [](const Args& args, Vfs& vfs) { list(args, vfs); }},
    {"export", [](const Args& args, Vfs& vfs) { interchange::export_models(args, vfs); }},
    {"sound", [](const Args& args, Vfs& vfs) { sound::sound(args, vfs); }},
    {"music", [](const Args& args, Vfs& vfs) { sound::music(args, vfs); }},
    {"commentary", [](const Args& args, Vfs& vfs) { commentary::cli(args, vfs); }},
    {"sim", [](const Args& args, Vfs& vfs) { sim::sim(args, vfs); }},
    {"challenge", [](const Args& args, Vfs& vfs) { sim::challenge(args, vfs); }},
    {"play", [](const Args& args, Vfs& vfs) { play::play(args, vfs); }},
    {"online", [](const Args& args, Vfs& vfs) { online::online(args, vfs); }},
    {"textures", [](const Args& args, Vfs& vfs) { textures::textures(args, vfs); }},
    {"fe", [](const Args& args, Vfs& vfs) { fe::fe(args, vfs); }},
    {"screen", [](const Args& args, Vfs& vfs) { fe::screen(args, vfs); }},
    {"frontend", [](const Args& args, Vfs& vfs) { live::frontend(args, vfs); }},
    {"cutscene", [](const Args& args, Vfs& vfs) { cutscene::shot(args, vfs); }},
    {"movie", [](const Args& args, Vfs& vfs) { movie::movie(args, vfs); }},
    {"pads", [](const Args& args, Vfs&) { gamepad::diagnose(gamepad::diagnose_seconds(args.time)); }},
};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    auto parsed = parse_args(arguments);
    if (!parsed) {
        if (parsed.error().stop == Stop::Help) help();
        if (!parsed.error().reason.empty()) usage(parsed.error().reason);
        usage();
    }
    const Args args = std::move(*parsed);

    // The pack tool works on the library alone, without any game data.
    if (args.command == "pack") {
        packs::cli(args);
        return 0;
    }

    // The data folder opens before the word is looked at, so a bad folder
    // is reported even with a word that names no command.
    auto opened = open_game_data(args, pack_disc_overlays());
    if (!opened) fail(opened.error());
    Vfs vfs = std::move(*opened);

    for (const Command& command : commands) {
        if (command.word != args.command) continue;
        command.run(args, vfs);
        return 0;
    }
    usage();
}

}  // namespace zvk_game
