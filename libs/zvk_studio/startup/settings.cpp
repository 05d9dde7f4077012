/*
 * Turns the environment, the pack stack and the command line into one Settings value, later
 * sources replacing earlier ones. prescan() stands apart from the option loop because the pack
 * stack is built from its result, and defaults() in turn needs that stack. The Settings from
 * defaults() then go by value through parse(), which gives back either the finished settings or an
 * Exit with the text to print and a status.
 */
#include "zvk_studio/startup/settings.hpp"

#include <cstdlib>
#include <string_view>

#include <fmt/format.h>

#include "zvk_frontend/layouts/store.hpp"

namespace zvk_studio::startup {
namespace {

// A variable that is set but empty still counts as given; only an unset one yields none and lets
// the fallbacks in defaults() apply.
std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

// Strips repeated endings: "a.ron.ron" becomes "a.ron", then "a". The size test keeps substr from
// starting before the text.
std::string scene_name(std::string_view arg) {
    constexpr std::string_view ron = ".ron";
    while (arg.size() >= ron.size() && arg.substr(arg.size() - ron.size()) == ron) arg.remove_suffix(ron.size());
    return std::string(arg);
}

}  // namespace

// Several of these can be set at once, so the order decides: packs, then look, then screen.
app::Mode Settings::start_mode() const {
    if (packs_mode) return app::Mode::Packs;
    if (look) return app::Mode::Looks;
    if (screen) return app::Mode::Screens;
    return app::Mode::Hud;
}

PreScan prescan(std::span<const std::string> args) {
    PreScan scan;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // The first --profile with an argument after it wins; one at the very end is left for
        // parse() to reject.
        if (args[i] == "--profile" && i + 1 < args.size() && !scan.profile) scan.profile = args[i + 1];
        if (args[i] == "--no-packs") scan.no_packs = true;
    }
    return scan;
}

Settings defaults(const zvk_packs::Stack& stack) {
    Settings settings;
    if (auto data = env("ZVK_DATA"))
        settings.data = *data;
    else if (stack.profile.data)
        settings.data = *stack.profile.data;
    else
        settings.data = "original/cd_files";
    if (auto scenes = env("ZVK_HUD_SCENES"))
        settings.scenes = std::filesystem::path(*scenes);
    else if (!stack.packs.empty())
        settings.scenes = stack.packs.front().dir / "hud";
    settings.pack = zvk_frontend::layouts::default_pack(stack);
    settings.exe = stack.profile.exe;
    return settings;
}

std::variant<Settings, Exit> parse(std::span<const std::string> args, Settings settings) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h" || arg == "--help") return Exit{0, fmt::format("{}\n", usage), {}};
        if (arg == "--packs") {
            settings.packs_mode = true;
            continue;
        }
        // Has no effect here, since prescan() reads it.
        if (arg == "--no-packs") continue;
        const bool takes_value = arg == "--data" || arg == "--mods" || arg == "--scenes" || arg == "--pack" ||
                                 arg == "--exe" || arg == "--screen" || arg == "--look" || arg == "--open" ||
                                 arg == "--profile";
        if (takes_value) {
            if (i + 1 >= args.size()) return Exit{2, {}, fmt::format("{} needs a value\n{}\n", arg, usage)};
            // Steps past the value, so the loop does not take it for an option even when it begins
            // with a dash.
            const std::string& value = args[++i];
            if (arg == "--data")
                settings.data = value;
            else if (arg == "--mods")
                settings.mods.emplace_back(value);
            else if (arg == "--scenes")
                settings.scenes = std::filesystem::path(value);
            else if (arg == "--pack")
                settings.pack = std::filesystem::path(value);
            else if (arg == "--exe")
                settings.exe = std::filesystem::path(value);
            else if (arg == "--screen")
                settings.screen = value;
            else if (arg == "--look")
                settings.look = value;
            else if (arg == "--open") {
                settings.open = std::filesystem::path(value);
                settings.packs_mode = true;
            }
            continue;
        }
        // The empty test guards arg[0]; an empty argument therefore goes on to become the scene
        // name.
        if (!arg.empty() && arg[0] == '-') return Exit{2, {}, fmt::format("unknown option {}\n{}\n", arg, usage)};
        settings.scene = scene_name(arg);
    }
    return settings;
}

}  // namespace zvk_studio::startup
