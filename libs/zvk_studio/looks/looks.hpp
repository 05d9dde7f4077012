#pragma once
// The look editor's state as the close dialog sees it: one stadium's look
// settings beside their saved copy. A stand-in until the look editor is
// built: its save writes nothing.

#include <optional>
#include <string>
#include <vector>

#include "gui/context.hpp"

#include "zvk_render/remaster/settings.hpp"

namespace zvk_assets::vfs {
class Vfs;
}

namespace zvk_studio::looks {

struct Looks {
    std::string stadium;
    zvk_render::remaster::Settings settings;
    zvk_render::remaster::Settings saved;
    std::vector<zvk_render::remaster::Settings> undo;  // oldest first
    std::vector<zvk_render::remaster::Settings> redo;
    std::string status;
    const zvk_assets::vfs::Vfs* vfs = nullptr;  // outlives the editor
    bool has_gpu = false;  // whether a preview could be drawn

    static Looks create(const zvk_assets::vfs::Vfs& vfs, const std::optional<gui::RenderState>& render_state,
                        std::optional<std::string> stadium) {
        Looks looks;
        looks.vfs = &vfs;
        looks.has_gpu = render_state.has_value();
        if (stadium) looks.stadium = std::move(*stadium);
        return looks;
    }

    bool dirty() const { return !(settings == saved); }
    void save() {}
};

// The look editor's frame; the stand-in draws nothing.
inline void ui(Looks&, gui::Context&) {}

}  // namespace zvk_studio::looks
