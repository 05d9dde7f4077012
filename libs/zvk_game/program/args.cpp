/*
 * Builds the run's Args from the words typed, the ZVK_DATA variable, the packs and the saved
 * settings, roughly in falling order of strength. The reader walks the arguments through a table
 * of options whose functions write into a CommandLine and note in its flags which values were
 * given. The pack and settings steps then consult those flags, or an optional that is still empty,
 * to decide what they may fill. The reading must come first, because the packs are chosen with the
 * profile and the no-packs switch it finds.
 */
#include "zvk_game/program/args.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <fmt/format.h>

#include "zvk_game/program/option_values.hpp"
#include "zvk_game/program/pack_start.hpp"

namespace zvk_game {

namespace {

// An option's effect on the record; false for a value it does not accept.
using Apply = bool (*)(CommandLine& line, std::string_view value);

// One row of the option table. An option whose apply can refuse a value should carry its own kind,
// since the refusal reads like "--yaw: not a number: abc".
struct Option {
    std::string_view name;
    bool takes_value;
    Apply apply;
    // What a refused value is not, for the line before the usage.
    std::string_view kind = "a value it takes";
};

// Leaves the field untouched when the reader gave nothing, and its false ends the parse. T is
// deduced from both arguments, so the field must have exactly the reader's type.
template <class T>
bool store(std::optional<T> value, T& field) {
    if (!value) return false;
    field = *value;
    return true;
}

// For fields that are themselves optional, where the overload above cannot deduce a single T.
template <class T>
bool store(std::optional<T> value, std::optional<T>& field) {
    if (!value) return false;
    field = *value;
    return true;
}

// Option names are matched exactly, letter case included.
const Option options[] = {
    {"--data", true, [](CommandLine& l, std::string_view v) { l.args.data = v; l.data_supplied = true; return true; }},
    {"--mods", true, [](CommandLine& l, std::string_view v) { l.args.mods.emplace_back(v); return true; }},
    {"--profile", true, [](CommandLine& l, std::string_view v) { l.args.profile = v; return true; }},
    {"--no-packs", false, [](CommandLine& l, std::string_view) { l.args.no_packs = true; return true; }},
    {"--exe", true, [](CommandLine& l, std::string_view v) { l.args.exe = v; return true; }},
    {"--anim", true, [](CommandLine& l, std::string_view v) { l.args.anim = v; return true; }},
    {"--clip", true, [](CommandLine& l, std::string_view v) { l.args.clip = v; return true; }},
    {"--skeleton", true, [](CommandLine& l, std::string_view v) { l.args.skeleton = v; return true; }},
    {"--tex-from", true, [](CommandLine& l, std::string_view v) { l.args.tex_from = v; return true; }},
    {"--original-textures", false,
     [](CommandLine& l, std::string_view) { l.args.embedded_textures = false; return true; }},
    {"--yaw", true, [](CommandLine& l, std::string_view v) { return store(read_f32(v), l.args.yaw); }, "a number"},
    {"--pitch", true, [](CommandLine& l, std::string_view v) { return store(read_f32(v), l.args.pitch); }, "a number"},
    {"--zoom", true, [](CommandLine& l, std::string_view v) { return store(read_f32(v), l.args.zoom); }, "a number"},
    {"--look-at", true, [](CommandLine& l, std::string_view v) { return store(read_look_at(v), l.args.look_at); }, "three numbers X,Y,Z"},
    {"--out", true, [](CommandLine& l, std::string_view v) { l.args.out = v; return true; }},
    {"--time", true, [](CommandLine& l, std::string_view v) { return store(read_f64(v), l.args.time); }, "a number"},
    {"--size", true,
     [](CommandLine& l, std::string_view v) { return l.size_given = store(read_size(v), l.args.size); }, "a size WxH"},
    {"--stadium", true, [](CommandLine& l, std::string_view v) { l.args.stadium = v; return true; }},
    {"--watch", false, [](CommandLine& l, std::string_view) { l.args.watch = true; return true; }},
    {"--port", true, [](CommandLine& l, std::string_view v) { return store(read_u16(v), l.args.port); }, "a number"},
    {"--delay", true, [](CommandLine& l, std::string_view v) { return store(read_u32(v), l.args.delay); }, "a number"},
    {"--no-upnp", false, [](CommandLine& l, std::string_view) { l.args.no_upnp = true; return true; }},
    {"--textures", true,
     [](CommandLine& l, std::string_view v) { l.args.textures = v; l.args.textures_given = true; return true; }},
    {"--disc-textures", false, [](CommandLine& l, std::string_view) { l.args.disc_textures = true; return true; }},
    {"--fonts", true,
     [](CommandLine& l, std::string_view v) { l.args.fonts = v; l.args.fonts_given = true; return true; }},
    {"--disc-fonts", false, [](CommandLine& l, std::string_view) { l.args.disc_fonts = true; return true; }},
    {"--keys", true, [](CommandLine& l, std::string_view v) { l.args.keys = v; return true; }},
    {"--remastered", true,
     [](CommandLine& l, std::string_view v) { l.args.remastered = {std::filesystem::path(v)}; return true; }},
    {"--original-movies", false, [](CommandLine& l, std::string_view) { l.args.original_movies = true; return true; }},
    {"--openh264", false, [](CommandLine& l, std::string_view) { l.args.openh264 = true; return true; }},
    {"--language", true, [](CommandLine& l, std::string_view v) { l.args.language = v; return true; }},
    {"--window", true,
     [](CommandLine& l, std::string_view v) { return l.window_given = store(read_window(v), l.args.window); }, "a window mode"},
    {"--no-vsync", false, [](CommandLine& l, std::string_view) { l.args.vsync = false; return true; }},
    {"--look", true,
     [](CommandLine& l, std::string_view v) { return l.look_given = store(read_look(v), l.args.look); }, "a look"},
};

// Null means that the word is not an option, which the reader then sorts into unknown option,
// command or further word. The pointer stays valid, as the table lives as long as the program.
const Option* find_option(std::string_view name) {
    for (const Option& option : options) {
        if (option.name == name) return &option;
    }
    return nullptr;
}

// The command words that make sense without further words; `challenge`
// has defaults for all of its words, and `export` of no model does nothing.
bool may_stand_alone(std::string_view command) {
    return command == "play" || command == "pads" || command == "frontend" || command == "textures" ||
           command == "challenge" || command == "export";
}

// An empty reason is used when no single argument is to blame: the command is absent, or it lacks
// the words it needs.
tl::unexpected<Stopped> stop(std::string reason) { return tl::make_unexpected(Stopped{Stop::Usage, std::move(reason)}); }

// A variable set to nothing gives an empty string, not nullopt, so it still counts as supplied.
std::optional<std::string> environment(const char* name) {
    if (const char* value = std::getenv(name)) return std::string(value);
    return std::nullopt;
}

}  // namespace

// Refuses NaN and both infinities. parse_args does not make this test itself.
zvk_core::Result<void, std::string> require_finite_time(const Args& args) {
    if (!std::isfinite(args.time)) return tl::make_unexpected(fmt::format("--time: not a finite number: {}", args.time));
    return {};
}

// An --out turns even "play" into a run without a window, which also keeps the display settings
// from being applied to it.
bool is_window_run(const Args& args) {
    const bool windowed_command = args.command == "play" || args.command == "online" || args.command == "frontend";
    return windowed_command && !args.out;
}

zvk_core::Result<CommandLine, Stopped> read_command_line(std::span<const std::string> arguments,
                                                      const std::optional<std::string>& zvk_data) {
    CommandLine line;
    // Stored before the arguments are read, so that a --data overwrites it. Either one sets
    // data_supplied, which shuts out the packs' folder.
    if (zvk_data) {
        line.args.data = *zvk_data;
        line.data_supplied = true;
    }
    bool have_command = false;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        // Help ends the reading at once, but only where an option or word is expected: in "--data
        // --help" the second word is the value of --data.
        if (argument == "-h" || argument == "--help") return tl::make_unexpected(Stopped{Stop::Help, {}});
        if (const Option* option = find_option(argument)) {
            std::string_view value;
            if (option->takes_value) {
                if (at + 1 == arguments.size()) return stop(fmt::format("{}: no value", argument));
                // The next argument is taken whatever it looks like, so "--yaw -30" works; the
                // increment keeps it from being read again as a word.
                value = arguments[++at];
            }
            if (!option->apply(line, value)) return stop(fmt::format("{}: not {}: {}", argument, option->kind, value));
        } else if (argument.starts_with("--")) {
            // Only two dashes mark an unknown option; a word such as "-5" goes on to be the
            // command or one of its words.
            return stop(fmt::format("{}: no such option", argument));
        } else if (!have_command) {
            // The first plain word is the command wherever it stands, so options may come before
            // it, between the words or after them.
            line.args.command = argument;
            have_command = true;
        } else {
            line.args.words.push_back(argument);
        }
    }
    if (!have_command) return stop({});
    if (line.args.words.empty() && !may_stand_alone(line.args.command)) return stop({});
    return line;
}

void apply_pack_defaults(CommandLine& line, const PackDefaults& packs) {
    // The data folder needs the separate flag because its value alone does not tell a default from
    // a choice; the executable is optional and tells it by being empty.
    if (!line.data_supplied && packs.data) line.args.data = *packs.data;
    if (!line.args.exe && packs.exe) line.args.exe = packs.exe;
    // A --remastered always names one folder, so an empty list means none.
    if (line.args.remastered.empty()) line.args.remastered = packs.movie_dirs;
}

// Fills what the command line left open and gives the line that describes the window, or nullopt
// for a run without one. The sound levels are set for both kinds of run, so they come before the
// window test.
std::optional<std::string> apply_settings(CommandLine& line, const zvk_settings::Settings& settings) {
    Args& args = line.args;
    args.levels = settings.sound;
    if (!is_window_run(args)) return std::nullopt;

    const zvk_settings::Display& display = settings.display;
    // The floor applies to each side of the saved size alone: 200x600 becomes 320x600. A --size is
    // not raised here.
    if (!line.size_given) args.size = Size{std::max<std::uint32_t>(display.width, 320), std::max<std::uint32_t>(display.height, 240)};
    if (!line.window_given) args.window = display.mode;
    // Either side can switch vsync off and neither can switch it back on; the movies below follow
    // the same pattern, with the original ones winning.
    args.vsync = args.vsync && display.vsync;
    if (!line.look_given) args.look = settings.graphics.look;
    args.original_movies = args.original_movies || !settings.graphics.remastered_movies;
    args.compress = settings.graphics.compress_textures;
    if (!args.language && settings.language) args.language = settings.language;

    return fmt::format("window: {}x{} {}, vsync {}, {} look, {} movies", args.size.width, args.size.height,
                       zvk_settings::name(args.window), args.vsync ? "on" : "off", zvk_settings::name(args.look),
                       args.original_movies ? "the disc's" : "remastered");
}

zvk_core::Result<Args, Stopped> parse_args(std::span<const std::string> arguments) {
    auto line = read_command_line(arguments, environment("ZVK_DATA"));
    if (!line) return tl::make_unexpected(std::move(line.error()));
    // Reached only after a successful reading, so a request for help or a usage error starts no
    // packs.
    apply_pack_defaults(*line, init_packs(line->args.profile, line->args.no_packs));
    // The settings come after the packs, and the window line goes to standard error, which keeps
    // it out of the program's standard output.
    if (auto window_line = apply_settings(*line, zvk_settings::Settings::load())) {
        fmt::print(stderr, "{}\n", *window_line);
    }
    // The explicit move is needed because a member reached through the result would otherwise be
    // copied.
    return std::move(line->args);
}

}  // namespace zvk_game
