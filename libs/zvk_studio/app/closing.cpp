// What the close and name dialogs decide, apart from drawing them.

#include <fmt/format.h>

#include "zvk_core/text.hpp"
#include "zvk_studio/app/editor.hpp"

namespace zvk_studio::app {

namespace fs = std::filesystem;

std::vector<std::string> Editor::dirty_documents() const {
    std::vector<std::string> entries;
    if (dirty())
        entries.push_back(fmt::format("{}.ron", name));
    if (screens.dirty())
        entries.emplace_back("the screens' layouts");
    if (looks.dirty())
        entries.push_back(fmt::format("{}'s look", looks.stadium));
    if (packs.dirty())
        entries.emplace_back("the pack's manifest");
    return entries;
}

bool Editor::save_for_close() {
    if (dirty())
        save();
    if (screens.dirty() && screens.session)
        screens.status = screens.session->save();
    if (looks.dirty())
        looks.save();
    if (packs.dirty())
        packs.save();
    // A save that failed keeps the window open; its status line says why.
    return dirty_documents().empty();
}

bool Editor::valid_name(std::string_view text) {
    return !zvk_core::trim_white_space(text).empty() && text.find_first_of("./\\") == std::string_view::npos;
}

bool Editor::name_ok(std::string_view text) {
    if (!valid_name(text))
        return false;
    const std::string n(zvk_core::trim_white_space(text));
    // A file that did not open is not the document's own.
    const bool own = !naming_new && n == name && !unopened;
    std::error_code ec;
    if (scene_dir && !own && naming_replace != n && fs::exists(*scene_dir / (n + ".ron"), ec)) {
        naming_replace = n;
        naming_note = fmt::format("{}.ron is there already: OK again replaces it", n);
        return false;
    }
    naming_replace.reset();
    naming_note.clear();
    if (naming_new) {
        load(n, zvk_hud::Scene{});
        status = fmt::format("New scene {}: Save writes it", n);
    } else {
        save_as(n);
    }
    return true;
}

}  // namespace zvk_studio::app
