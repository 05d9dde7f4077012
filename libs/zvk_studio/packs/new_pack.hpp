#pragma once
// The new-pack window and the making of the pack it asks for.

#include <filesystem>
#include <optional>

#include "zvk_packs/manifest.hpp"
#include "zvk_studio/packs/pack_editor.hpp"

namespace gui {
class Context;
}

namespace zvk_studio::packs {

// What "Make it" settled on: where the pack goes and its manifest.
struct MadePack {
    std::filesystem::path folder;
    zvk_packs::Manifest manifest;
    bool in_library = true;
};

// Whether "Make it" may be clicked: a pack id and a name that is not blank.
bool complete(const NewPack& form);

// The modal window over the form; Escape and the backdrop leave it open.
// "Make it" and "Cancel" set `close`; "Make it" with a place to make the
// pack in also sets `made`. `library` is the packs folder, none without one.
void new_pack_window(gui::Context& context, NewPack& form, const std::optional<std::filesystem::path>& library,
                     bool& close, std::optional<MadePack>& made);

// Creates the pack, opens it and, when made in the library, turns it on at
// the top of the profile; failures go to the status line.
void make_pack(PackEditor& editor, const MadePack& made);

// The window and what follows it, each frame while the form is there.
void new_pack_frame(gui::Context& context, PackEditor& editor);

}  // namespace zvk_studio::packs
