#pragma once
// A HUD scene that follows its file: the folder in ZVK_HUD_SCENES, else the
// top pack's HUD file, else the text built into the program. The file is
// looked at no more than twice a second and read again only when its
// modification time changes, so an author's saved edits show in a running
// match within half a second.
//
// Threads: a `SceneFile` belongs to the thread that draws the HUD.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "zvk_hud/scene.hpp"

namespace zvk_game::hud {

using Instant = std::chrono::steady_clock::time_point;

// ZVK_HUD_SCENES joined with `name` when set, else the pack stack's HUD file
// of that name, which may be nothing.
std::optional<std::filesystem::path> scene_path(std::string_view name);

class SceneFile {
public:
    // `built_in` is the text used while there is no file; it must outlive this.
    SceneFile(std::string name, std::string_view built_in);

    // The current scene, refreshed when the last check was at least half a
    // second before `now`. Reports go to standard error: "HUD: read {} again"
    // after every read but the first, "{path}: {error}" when a read or parse
    // fails (the scene in use stays; the built-in one on the first read).
    const zvk_hud::Scene& get(Instant now);
    const zvk_hud::Scene& get() { return get(std::chrono::steady_clock::now()); }

    const std::string& name() const { return name_; }

private:
    struct NeverRead {};
    struct Missing {};
    using FileState = std::variant<NeverRead, Missing, std::filesystem::file_time_type>;

    void refresh();

    std::string name_;
    std::string_view built_in_;
    zvk_hud::Scene scene_;
    std::optional<Instant> last_check_;
    FileState state_ = NeverRead{};
};

}  // namespace zvk_game::hud
