#include "zvk_studio/packs/pack_editor.hpp"

#include "zvk_packs/pack.hpp"

namespace zvk_studio::packs {

void PackEditor::open(const std::filesystem::path& folder) {
    auto opened = zvk_packs::Pack::open(folder);
    if (!opened) {
        status = opened.error().text();
        return;
    }
    pack = folder;
    name = opened->manifest.name;
    changed = false;
    status = "Opened " + folder.string() + ".";
}

}  // namespace zvk_studio::packs
