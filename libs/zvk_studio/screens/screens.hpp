#pragma once
// The screen editor's state as the HUD editor and the close dialog see it.
// A stand-in until the screen editor itself is built: dirty only when a
// caller marks its session so, and saving only clears that mark.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zvk_assets::vfs {
class Vfs;
}

namespace gui {
class Context;
}

namespace zvk_studio::screens {

struct Session {
    bool changed = false;  // layout edits not yet saved
    std::optional<std::pair<std::uint32_t, std::string>> selection;  // (layer hash, object id)
    // The screen editor's status line for the save; the stand-in writes nothing.
    std::string save() { return {}; }
};

struct Screens {
    std::optional<Session> session;  // none before the screens mode first starts one
    std::string status;
    // What the screen editor is built with; `vfs` outlives it.
    const zvk_assets::vfs::Vfs* vfs = nullptr;
    std::vector<std::filesystem::path> exe_candidates;
    std::optional<std::filesystem::path> save_folder;
    std::optional<std::string> start_node;
    bool exact = false;  // whether it has an exact painter (the GPU's)

    static Screens create(const zvk_assets::vfs::Vfs& vfs, std::vector<std::filesystem::path> exe_candidates,
                          std::optional<std::filesystem::path> save_folder, std::optional<std::string> start_node) {
        Screens screens;
        screens.vfs = &vfs;
        screens.exe_candidates = std::move(exe_candidates);
        screens.save_folder = std::move(save_folder);
        screens.start_node = std::move(start_node);
        return screens;
    }

    // False while no session runs.
    bool dirty() const { return session && session->changed; }
    void undo() {}
    void redo() {}
    void nudge(std::array<float, 2>) {}
    float rescale(float) { return 1; }
};

// The screen editor's frame in the area the studio's panels left; the
// stand-in draws nothing.
inline void ui(Screens&, gui::Context&) {}

}  // namespace zvk_studio::screens
