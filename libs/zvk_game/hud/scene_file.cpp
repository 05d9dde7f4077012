/*
 * Keeps a parsed scene in step with its file while the game runs. get() looks at the file at most
 * every half second, and refresh() reads it again only when its state has changed: never read,
 * missing, or present with a certain write time. A bad edit is reported and the last good scene
 * stays in use.
 */
#include "zvk_game/hud/scene_file.hpp"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "zvk_core/files.hpp"
#include "zvk_core/text.hpp"
#include "zvk_packs/stack.hpp"

namespace zvk_game::hud {

namespace fs = std::filesystem;

namespace {

// Far above any scene an author writes; a larger file is refused unread.
constexpr std::uint64_t largest_scene = 16 << 20;

void report(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

tl::expected<std::string, std::string> read_text(const fs::path& path) {
    auto bytes = zvk_core::read_regular_file(path, largest_scene);
    if (!bytes) return tl::make_unexpected(bytes.error().text());
    std::string text(bytes->begin(), bytes->end());
    // The lossy conversion replaces invalid bytes, so any difference from the original means that
    // the text wasn't UTF-8.
    if (zvk_core::utf8_lossy(*bytes) != text) return tl::make_unexpected("stream did not contain valid UTF-8");
    return text;
}

}  // namespace

// The environment folder wins even if it lacks the file; the scene then falls back to its built-in
// text, not to the packs.
std::optional<fs::path> scene_path(std::string_view name) {
    if (const char* folder = std::getenv("ZVK_HUD_SCENES")) return fs::path(folder) / fs::path(std::string(name));
    return zvk_packs::current().hud(name);
}

SceneFile::SceneFile(std::string name, std::string_view built_in) : name_(std::move(name)), built_in_(built_in) {}

const zvk_hud::Scene& SceneFile::get(Instant now) {
    if (last_check_ && now - *last_check_ < std::chrono::milliseconds(500)) return scene_;
    last_check_ = now;
    refresh();
    return scene_;
}

void SceneFile::refresh() {
    const bool first = std::holds_alternative<NeverRead>(state_);
    const std::optional<fs::path> path = scene_path(name_);
    std::optional<fs::file_time_type> time;
    if (path) {
        std::error_code ec;
        const fs::file_time_type t = fs::last_write_time(*path, ec);
        if (!ec) time = t;
    }
    const std::string shown = path ? path->string() : name_;

    tl::expected<std::string, std::string> text;
    if (!time) {
        if (std::holds_alternative<Missing>(state_)) return;
        // The state is stored before parsing, so a broken file is reported once and not at every
        // check.
        state_ = Missing{};
        text = std::string(built_in_);
    } else {
        // Compares for equality, so a file replaced by an older one is read too.
        if (const auto* known = std::get_if<fs::file_time_type>(&state_); known && *known == *time) return;
        state_ = *time;
        text = read_text(*path);
    }

    auto scene = text.and_then([](const std::string& t) { return zvk_hud::Scene::from_ron(t); });
    if (scene) {
        scene_ = std::move(*scene);
        if (!first) report(fmt::format("HUD: read {} again", shown));
        return;
    }
    report(fmt::format("{}: {}", shown, scene.error()));
    if (first) scene_ = zvk_hud::Scene::from_ron(built_in_).value_or(zvk_hud::Scene{});
}

}  // namespace zvk_game::hud
