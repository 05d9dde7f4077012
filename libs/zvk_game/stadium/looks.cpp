/*
 * Finds, reads, checks and saves the look file of a stadium, and polls it for edits. Loading and
 * saving by name both go through the same path lookup, so a saved look is written where the next
 * load searches first. Text becomes settings through one parser, shared by loading and watching,
 * which also refuses non-finite numbers. A watch keeps the path it was made with, so later changes
 * to the packs or the environment do not move it.
 */
#include "zvk_game/stadium/looks.hpp"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <span>

#include <fmt/format.h>

#include "zvk_core/files.hpp"
#include "zvk_core/text.hpp"

namespace zvk_game::looks {
namespace {

namespace fs = std::filesystem;

// A look is a few hundred bytes; the cap keeps a device or a huge file
// named like one from stalling the frame.
constexpr std::uint64_t max_look_bytes = 1 << 20;

std::optional<std::string> read_text(const fs::path& file) {
    auto bytes = zvk_core::read_regular_file(file, max_look_bytes);
    if (!bytes) return std::nullopt;
    std::string text(bytes->begin(), bytes->end());
    // The lossy conversion replaces invalid bytes, so any difference means that the file was not
    // valid UTF-8.
    if (zvk_core::utf8_lossy(*bytes) != text) return std::nullopt;
    return text;
}

// The error code overload keeps a missing file from throwing; it gives nothing instead.
std::optional<fs::file_time_type> modified(const fs::path& file) {
    std::error_code error;
    const auto time = fs::last_write_time(file, error);
    if (error) return std::nullopt;
    return time;
}

// The renderer takes a look's numbers as they are, and NaN or infinity
// must not reach the GPU. The record's full text names every field on a line
// of its own and writes those values as "NaN" and "inf".
std::optional<std::string> non_finite_field(const Settings& settings) {
    const std::string text = settings.to_text();
    // npos is the largest value, so the minimum is the earlier of two hits and is npos only when
    // neither word occurs.
    const std::size_t at = std::min(text.find("NaN"), text.find("inf"));
    if (at == std::string::npos) return std::nullopt;
    // On the first line rfind gives npos, and adding 1 wraps it to 0, the start of the text. A
    // line "    exposure: NaN," yields "exposure".
    const std::size_t start = text.find_first_not_of(' ', text.rfind('\n', at) + 1);
    return text.substr(start, text.find(':', start) - start);
}

std::string file_name(std::string_view name) { return zvk_core::ascii_lower(name) + ".ron"; }

std::optional<fs::path> in_looks_folder(std::string_view name) {
    // Returned without checking that the file exists, so while ZVK_LOOKS is set the packs are not
    // consulted.
    if (const char* folder = std::getenv("ZVK_LOOKS")) return fs::path(folder) / file_name(name);
    return std::nullopt;
}

Settings load_from(const std::optional<fs::path>& file, std::ostream& log) {
    if (!file) return Settings{};
    const auto text = read_text(*file);
    if (!text) return Settings{};
    auto settings = parse(*text);
    if (!settings) {
        log << fmt::format("{}: {}; the default look is drawn\n", file->string(), settings.error());
        return Settings{};
    }
    return *settings;
}

// Stadium words come from the executable's load sets: a name with a folder
// separator would reach a file outside the looks folder.
bool plain_name(std::string_view name) { return name.find_first_of("/\\") == std::string_view::npos; }

constexpr const char* nowhere_to_save = "no pack is on to save into: turn one on, or make one, in the Packs mode";

zvk_core::Result<fs::path, std::string> save_to(const std::optional<fs::path>& file, const Settings& settings) {
    if (!file) return zvk_core::fail(std::string(nowhere_to_save));
    std::error_code error;
    if (file->has_parent_path()) fs::create_directories(file->parent_path(), error);
    // The code stays clear when there is no parent folder to create or when it exists already, so
    // this catches real failures only.
    if (error) return zvk_core::fail(fmt::format("{}: {}", file->string(), error.message()));
    const std::string text = settings.to_look_file();
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    auto written = zvk_core::write_atomic(*file, zvk_core::with_extension(*file, ".ron.part"), bytes);
    if (!written) return zvk_core::fail(fmt::format("{}: {}", file->string(), written.error().text()));
    return *file;
}

}  // namespace

// ZVK_LOOKS first, so that the process-wide stack is not built for nothing.
std::optional<fs::path> path(std::string_view name) {
    // Checked here as well as in the overload, because the ZVK_LOOKS path below returns before the
    // overload is reached.
    if (!plain_name(name)) return std::nullopt;
    if (auto file = in_looks_folder(name)) return file;
    return path(name, zvk_packs::current());
}

std::optional<fs::path> path(std::string_view name, const zvk_packs::Stack& stack) {
    if (!plain_name(name)) return std::nullopt;
    if (auto file = in_looks_folder(name)) return file;
    if (auto found = stack.look(name)) return found;
    // No pack has the look yet, so this names a file that may not exist: loading it falls back to
    // the default, and saving creates it.
    if (!stack.packs.empty()) return stack.packs.front().dir / "looks" / file_name(name);
    return std::nullopt;
}

Settings load(std::string_view name) { return load_from(path(name), std::cerr); }

Settings load(std::string_view name, const zvk_packs::Stack& stack, std::ostream& log) {
    return load_from(path(name, stack), log);
}

zvk_core::Result<Settings, std::string> parse(std::string_view text) {
    auto settings = Settings::from_text(text);
    if (!settings) return settings;
    if (auto field = non_finite_field(*settings)) return tl::make_unexpected(fmt::format("{}: not a finite number", *field));
    return settings;
}

std::string to_text(const Settings& settings) { return settings.to_look_file(); }

bool same(std::string_view default_value, std::string_view value) {
    return zvk_render::remaster::same_value(default_value, value);
}

zvk_core::Result<fs::path, std::string> save(std::string_view name, const Settings& settings) {
    return save_to(path(name), settings);
}

zvk_core::Result<fs::path, std::string> save(std::string_view name, const Settings& settings,
                                             const zvk_packs::Stack& stack) {
    return save_to(path(name, stack), settings);
}

Watch Watch::create(std::string_view name) { return create(looks::path(name), Clock::now()); }

Watch Watch::create(std::optional<fs::path> path, Clock::time_point now) {
    Watch watch{std::move(path), now, std::nullopt};
    // The present time is the baseline, so poll reports only changes made after this point. An
    // edit that falls between an earlier load and this call goes unreported.
    if (watch.path) watch.seen = modified(*watch.path);
    return watch;
}

std::optional<Settings> Watch::poll() { return poll(Clock::now(), std::cerr); }

std::optional<Settings> Watch::poll(Clock::time_point now, std::ostream& log) {
    if (!path) return std::nullopt;
    // A call 400 ms after the last check returns here and leaves `checked` alone, so the wait is
    // not extended by polling each frame. The clock is steady, so setting the system time does not
    // disturb it.
    if (now - checked < std::chrono::milliseconds(500)) return std::nullopt;
    checked = now;
    const auto time = modified(*path);
    if (!time) {
        if (!seen) return std::nullopt;
        // A file that vanishes counts as one change: it goes on to the parser as empty text, and
        // the next poll stops at the test above. Forgetting the time also makes the file count as
        // changed when it comes back.
        seen.reset();
    } else {
        // Compared for equality, not for being newer, so a restored file with an older time is
        // taken up too.
        if (seen && *seen == *time) return std::nullopt;
        // Stored before the text is parsed, so a broken look is logged once per edit and not again
        // every half second.
        seen = time;
    }
    auto settings = parse(read_text(*path).value_or(std::string()));
    if (!settings) {
        log << fmt::format("{}: {}\n", path->string(), settings.error());
        return std::nullopt;
    }
    return *settings;
}

}  // namespace zvk_game::looks
