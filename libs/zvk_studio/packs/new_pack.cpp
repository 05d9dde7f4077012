/*
 * Takes a new pack from the form to an opened pack on disk. new_pack_frame runs each frame and
 * does nothing unless editor.new_pack holds a form. The window edits that form and reports through
 * two out values, so the editor itself changes after the window is drawn: first the form is
 * dropped, then make_pack creates the pack, opens it and may turn it on.
 */
#include "zvk_studio/packs/new_pack.hpp"

#include <string_view>

#include "gui/containers.hpp"
#include "gui/context.hpp"
#include "gui/layout.hpp"
#include "gui/widgets.hpp"
#include "zvk_packs/pack.hpp"
#include "zvk_studio/packs/feedback.hpp"
#include "zvk_style/theme.hpp"

namespace zvk_studio::packs {
namespace fs = std::filesystem;

namespace {

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    // The + 1 turns the last index into a length: in " My pack " the text runs from 1 to 7, which
    // is 7 characters.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

// The id is judged exactly as typed, blanks included, while the name is judged after trimming.
bool complete(const NewPack& form) { return zvk_packs::valid_id(form.id) && !trimmed(form.name).empty(); }

void new_pack_window(gui::Context& context, NewPack& form, const std::optional<fs::path>& library, bool& close,
                     std::optional<MadePack>& made) {
    gui::modal(context, "new pack", [&] {
        constexpr float width = 460;
        zvk_style::heading(context, "A new pack", 20);
        gui::grid(context, {.id = "new pack form", .columns = 2}, [&] {
            gui::label(context, "Id");
            hover_text(context, gui::text_field(context, "##new pack id", form.id, {.width = width - 80}),
                       "author.name, as you.my-pack");
            gui::end_row(context);
            gui::label(context, "Name");
            gui::text_field(context, "##new pack name", form.name, {.width = width - 80});
            gui::end_row(context);
        });
        gui::check_box(context, form.in_library, "In my library (the game reads it as it is made)");
        // An id not typed yet gets no note, though the button stays off.
        if (!form.id.empty() && !zvk_packs::valid_id(form.id))
            gui::label(context, "The id is author.name: lower case letters, digits, - and _.", {.colour = note_amber});
        gui::horizontal(context, [&] {
            if (gui::button(context, "Make it", {.enabled = complete(form)}).clicked) {
                std::optional<fs::path> parent;
                if (form.in_library)
                    parent = library;
                else
                    parent = context.picker().pick_folder({});
                // The picked folder is the parent; the pack gets its own folder inside, named by
                // its id. No parent means that made stays empty.
                if (parent)
                    made = MadePack{*parent / form.id,
                                    zvk_packs::Manifest::make(form.id, std::string(trimmed(form.name))),
                                    form.in_library};
                // Set without a parent too, so cancelling the folder picker also ends the form.
                close = true;
            }
            if (gui::button(context, "Cancel").clicked) close = true;
        });
        reserve_width(context, width);
    });
}

// The order matters: turn_on puts the id of the pack under edit into the profile, so open has to
// come before it. A failed create returns early and leaves the pack that was open in place.
void make_pack(PackEditor& editor, const MadePack& made) {
    auto created = zvk_packs::Pack::create(made.folder, made.manifest);
    if (!created) {
        editor.status = created.error().text();
        return;
    }
    editor.open(made.folder);
    editor.read_installed();
    if (made.in_library)
        if (auto on = editor.turn_on(); !on) editor.status = on.error();
}

void new_pack_frame(gui::Context& context, PackEditor& editor) {
    if (!editor.new_pack) return;
    bool close = false;
    std::optional<MadePack> made;
    std::optional<fs::path> library;
    if (auto where = editor.library()) library = where->first;
    new_pack_window(context, *editor.new_pack, library, close, made);
    // The window's reference to the form ends here; made holds its own copies, so making the pack
    // afterwards is fine.
    if (close) editor.new_pack.reset();
    if (made) make_pack(editor, *made);
}

}  // namespace zvk_studio::packs
