#pragma once
// Stadium looks: where a stadium's look file lies, reading it with the
// default look as fallback, and a watch that takes up a look edited while
// the game runs. Main thread only; nothing here holds a lock.

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "zvk_core/result.hpp"
#include "zvk_packs/stack.hpp"
#include "zvk_render/remaster/settings.hpp"

namespace zvk_game::looks {

using zvk_render::remaster::Settings;

// "{name in ASCII lower case}.ron" in ZVK_LOOKS when that is set (even
// empty), else the topmost pack's "looks" file, else where the top pack
// would keep it; nothing without ZVK_LOOKS and packs, and nothing for a
// name holding "/" or "\\". The file need not exist. Without a stack, the
// process-wide one.
std::optional<std::filesystem::path> path(std::string_view name);
std::optional<std::filesystem::path> path(std::string_view name, const zvk_packs::Stack& stack);

// Never fails: no path or no readable UTF-8 file gives the default look
// silently; a file that does not read as a look is told on `log` (standard
// error without one) and gives the default look.
Settings load(std::string_view name);
Settings load(std::string_view name, const zvk_packs::Stack& stack, std::ostream& log);

// One look record; the error is the reader's text with its position, or
// the field that holds NaN.
zvk_core::Result<Settings, std::string> parse(std::string_view text);

// The look file's text: the comment line, then in parentheses one line per
// stored field not `same` as its default. `parse` reads it back.
std::string to_text(const Settings& settings);

// Whether the written value `value` counts as the written default.
bool same(std::string_view default_value, std::string_view value);

// Writes `to_text` of the look to `path` of the stadium, creating its
// folders; the file is replaced whole through a temporary name beside it,
// so that a game watching it never reads half a look. Gives the path
// written; errors "{path}: {reason}", or the one for no place to save.
zvk_core::Result<std::filesystem::path, std::string> save(std::string_view name, const Settings& settings);
zvk_core::Result<std::filesystem::path, std::string> save(std::string_view name, const Settings& settings,
                                                          const zvk_packs::Stack& stack);

using Clock = std::chrono::steady_clock;

struct Watch {
    std::optional<std::filesystem::path> path;  // settled when the watch is made
    Clock::time_point checked;
    std::optional<std::filesystem::file_time_type> seen;  // the file's modification time as last seen

    // Watches the look file of `name` from now. It reads no look: callers
    // `load` beside it.
    static Watch create(std::string_view name);
    static Watch create(std::optional<std::filesystem::path> path, Clock::time_point now);

    // Once a frame: the new look when the file's modification time changed
    // and its text reads as a look. The file system is asked at most every
    // half second. A text that does not read is told on `log` and nothing
    // comes back, so the caller keeps its look.
    std::optional<Settings> poll();
    std::optional<Settings> poll(Clock::time_point now, std::ostream& log);
};

}  // namespace zvk_game::looks
