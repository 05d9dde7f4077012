#pragma once
// The game program's command line, read once at start-up into `Args`,
// which every command reads and none changes.
//
// `parse_args` is the whole job; the steps it runs in order are declared
// below it so that each can be checked without a process of its own (the
// pack stack and the exits are process-wide).

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zvk_core/result.hpp"
#include "zvk_settings/settings.hpp"

namespace zvk_game {

struct Size {
    std::uint32_t width = 1280;
    std::uint32_t height = 720;
    bool operator==(const Size&) const = default;
};

struct Args {
    std::filesystem::path data = "original/cd_files";
    std::vector<std::filesystem::path> mods;
    std::string command;
    std::vector<std::string> words;
    std::optional<std::filesystem::path> profile;
    bool no_packs = false;
    std::optional<std::filesystem::path> exe;
    std::vector<std::filesystem::path> remastered;
    bool original_movies = false;
    bool openh264 = false;
    std::filesystem::path textures = "remastered/textures.txt";
    bool textures_given = false;
    bool disc_textures = false;
    std::filesystem::path fonts = "remastered/fonts.txt";
    bool fonts_given = false;
    bool disc_fonts = false;
    std::string skeleton = "frontend/Common/Misc/sma_common.skl";
    std::string tex_from = "root/csmodels/bramwick/bramwick.fpm";
    bool embedded_textures = true;
    std::optional<std::string> anim;
    std::optional<std::string> clip;
    std::optional<std::string> out;
    std::optional<std::string> stadium;
    std::optional<std::string> language;
    std::optional<std::string> keys;
    std::optional<std::uint32_t> delay;
    std::optional<std::uint16_t> port;
    bool watch = false;
    bool no_upnp = false;
    double time = 0.0;
    Size size;
    float yaw = 30.0f;
    float pitch = 15.0f;
    float zoom = 1.0f;
    std::optional<std::array<float, 3>> look_at;
    zvk_settings::WindowMode window = zvk_settings::WindowMode::Windowed;
    bool vsync = true;
    zvk_settings::Look look = zvk_settings::Look::Remastered;
    bool compress = false;
    zvk_settings::Sound levels;
};

struct Stopped;

// Reads the process arguments after the program's name; stopped at
// `-h`/`--help` or a bad command line, which the program's entry answers
// with the usage text. Builds the process-wide pack stack and reads the
// settings on the way.
zvk_core::Result<Args, Stopped> parse_args(std::span<const std::string> arguments);

// A run without a window or device to end it would go on for hours at an
// infinite --time: the error, for a usage exit, names the option unless it
// is finite.
[[nodiscard]] zvk_core::Result<void, std::string> require_finite_time(const Args& args);

// "play", "online" or "frontend" without `--out`: the runs that open a
// window and take their defaults from the settings.
bool is_window_run(const Args& args);

// ---- The steps of `parse_args` ----

// What the scan saw beyond the record's own fields: the settings and the
// profile stand in only for what the command line left unsaid.
struct CommandLine {
    Args args;
    bool data_supplied = false;  // --data or ZVK_DATA
    bool size_given = false;
    bool window_given = false;
    bool look_given = false;
};

// Why the scan stopped without a record.
enum class Stop { Help, Usage };

// `reason` names the option and value at fault, when one is (empty for a
// missing command or words).
struct Stopped {
    Stop stop;
    std::string reason;
};

// The scan of the arguments and the check that a command is there.
// `zvk_data` is the value of ZVK_DATA, when set.
zvk_core::Result<CommandLine, Stopped> read_command_line(std::span<const std::string> arguments,
                                                      const std::optional<std::string>& zvk_data);

// What the pack stack offers the command line.
struct PackDefaults {
    std::optional<std::filesystem::path> data;
    std::optional<std::filesystem::path> exe;
    std::vector<std::filesystem::path> movie_dirs;
};

void apply_pack_defaults(CommandLine& line, const PackDefaults& packs);

// The sound levels for every run; the window defaults for window runs,
// whose "window: ..." line (without its line feed) is returned.
std::optional<std::string> apply_settings(CommandLine& line, const zvk_settings::Settings& settings);

}  // namespace zvk_game
