#pragma once
// The studio's start-up settings: what the command line, the environment
// and the pack profile choose, before anything is opened.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "zvk_packs/stack.hpp"
#include "zvk_studio/app/mode.hpp"

namespace zvk_studio::startup {

inline constexpr const char* usage =
    "zvk-studio [SCENE] [--screen NODE] [--look STADIUM] [--packs [--open DIR]] [--data DIR] [--mods DIR]... "
    "[--scenes DIR] [--pack DIR] [--exe FILE] [--profile FILE] [--no-packs]";

struct Settings {
    std::filesystem::path data;
    std::optional<std::filesystem::path> scenes;
    std::string scene = "match";
    std::optional<std::filesystem::path> pack;  // the screen editor's save folder
    std::optional<std::filesystem::path> exe;
    std::vector<std::filesystem::path> mods;
    std::optional<std::string> screen;  // start node
    std::optional<std::string> look;    // stadium
    std::optional<std::filesystem::path> open;
    bool packs_mode = false;

    app::Mode start_mode() const;
};

// What the pack stack is built from: read from every argument, values of
// other options included.
struct PreScan {
    std::optional<std::filesystem::path> profile;
    bool no_packs = false;
};
PreScan prescan(std::span<const std::string> args);

// The defaults before the option loop: the environment, then `stack`.
Settings defaults(const zvk_packs::Stack& stack);

// The command line ended the program: what to print where, and the status.
struct Exit {
    int status = 0;
    std::string out;  // standard output
    std::string err;  // standard error
};

// The option loop over `args` (without the program name), on `settings`.
std::variant<Settings, Exit> parse(std::span<const std::string> args, Settings settings);

}  // namespace zvk_studio::startup
