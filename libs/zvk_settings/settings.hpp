#pragma once
// The player's settings, shared by the game, the launcher and the studio
// through one object-notation file. Reading never fails: a missing file
// gives the defaults silently, a broken one the defaults and one line on
// standard error. Every call reads the file again; nothing is cached, so
// each program sees what another one saved.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "zvk_core/result.hpp"

namespace zvk_settings {

struct Error {
    std::string message;
    std::string text() const { return message; }
};

template <class T>
using Result = zvk_core::Result<T, Error>;

enum class WindowMode { Windowed, Borderless, Fullscreen };
enum class Look { Remastered, Original };

// The variant's name, as written in the file and shown in diagnostics.
std::string_view name(WindowMode mode);
std::string_view name(Look look);

struct Display {
    std::uint32_t width = 1280;
    std::uint32_t height = 720;
    WindowMode mode = WindowMode::Windowed;
    bool vsync = true;
    bool operator==(const Display&) const = default;
};

struct Graphics {
    Look look = Look::Remastered;
    bool remastered_movies = true;
    bool compress_textures = true;
    bool operator==(const Graphics&) const = default;
};

struct Gains {
    float music = 0;
    float effects = 0;
    float speech = 0;
};

// A volume clamped to 0..1; one that is not a finite number counts as 0.
float volume_gain(float volume);

// Volumes as the player set them; clamped only when turned into gains.
struct Sound {
    float master = 1.0f;
    float music = 1.0f;
    float effects = 1.0f;
    float speech = 1.0f;

    // Each volume clamped to 0..1 and scaled by the clamped master; a
    // volume that is not a finite number counts as 0.
    Gains gains() const;
    bool operator==(const Sound&) const = default;
};

struct Gameplay {
    bool momentum = true;
    bool operator==(const Gameplay&) const = default;
};

struct Updates {
    bool check_on_start = true;
    bool operator==(const Updates&) const = default;
};

struct Settings {
    Display display;
    Graphics graphics;
    Sound sound;
    Gameplay gameplay;
    Updates updates;
    std::optional<std::string> language;  // absent: no choice made

    // The settings file's settings, or the defaults (see above).
    static Settings load();
    // A missing file gives the defaults; errors are "{path}: {reason}".
    static Result<Settings> read(const std::filesystem::path& path);
    // Missing fields and groups take their defaults, unknown fields are
    // skipped; the error is the reader's, with line and column.
    static Result<Settings> parse(std::string_view text);

    // Writes to `path()`; "no config folder" without one.
    Result<void> save() const;
    // Creates the folder, writes the path with the extension "ron.part",
    // then renames that over the path: the old file stays whole until then.
    Result<void> write(const std::filesystem::path& path) const;
    // The file's pretty text, ending in a line feed.
    std::string to_text() const;

    bool operator==(const Settings&) const = default;
};

// ZVK_SETTINGS as it comes; else "zvk-remastered/settings.ron" under
// XDG_CONFIG_HOME, or under HOME's ".config"; nothing without either.
std::optional<std::filesystem::path> path();

}  // namespace zvk_settings
