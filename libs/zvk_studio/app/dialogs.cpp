// The close dialog and the scene-name dialog, as modals.

#include <fmt/format.h>

#include "gui/containers.hpp"
#include "gui/layout.hpp"
#include "gui/widgets.hpp"
#include "zvk_core/text.hpp"
#include "zvk_studio/app/editor.hpp"

namespace zvk_studio::app {

namespace {

// A section heading in the theme's heading family.
void heading(gui::Context& context, std::string_view text, float size) {
    gui::label(context, text, {.family = "heading", .size = size});
}

std::string joined(const std::vector<std::string>& entries) {
    std::string out;
    for (const auto& entry : entries) {
        if (!out.empty())
            out += " and ";
        out += entry;
    }
    return out;
}

bool any_dirty(const Editor& e) { return e.dirty() || e.screens.dirty() || e.looks.dirty() || e.packs.dirty(); }

}  // namespace

void Editor::close_dialog(gui::Context& context) {
    if (context.input().close_requested && !may_close && any_dirty(*this)) {
        context.cancel_close();
        closing = true;
    }
    if (!closing)
        return;
    enum class Choice { None, Save, Discard, Cancel } choice = Choice::None;
    // Escape and the backdrop do nothing here: only the buttons end it.
    gui::modal(context, "close", [&] {
        heading(context, fmt::format("Save {} before closing?", joined(dirty_documents())), 20);
        gui::horizontal(context, [&] {
            if (gui::button(context, "Save").clicked)
                choice = Choice::Save;
            if (gui::button(context, "Don't save").clicked)
                choice = Choice::Discard;
            if (gui::button(context, "Cancel").clicked)
                choice = Choice::Cancel;
        });
    });
    switch (choice) {
        case Choice::None:
            return;
        case Choice::Save:
            closing = false;
            // A save that failed keeps the window open; its status says why
            // and the next close asks again.
            if (!save_for_close())
                return;
            break;
        case Choice::Discard:
            closing = false;
            break;
        case Choice::Cancel:
            closing = false;
            return;
    }
    may_close = true;
    context.close();
}

void Editor::name_dialog(gui::Context& context) {
    if (!naming)
        return;
    std::string text = std::move(*naming);
    naming.reset();
    bool ok = false;
    bool cancel = false;
    const auto response = gui::modal(context, "scene name", [&] {
        heading(context, naming_new ? "New scene" : "Save as", 20);
        gui::label(context, fmt::format("<name>.ron in {}", dir_label()));
        // Asked every frame, but not while a button is down: the focus
        // would take a press away from the button it went down on.
        gui::text_field(context, "##scene name", text, {.request_focus = !context.any_button_down()});
        const bool valid = valid_name(text);
        if (naming_replace && *naming_replace == zvk_core::trim_white_space(text))
            gui::label(context, naming_note, {.style = gui::LabelStyle::Weak});
        gui::horizontal(context, [&] {
            ok = gui::button(context, "OK", {.enabled = valid}).clicked && valid;
            cancel = gui::button(context, "Cancel").clicked;
        });
        ok = ok || (valid && context.input().key_pressed(gui::Key::Enter));
    });
    if (ok) {
        if (!name_ok(text))
            naming = std::move(text);
        return;
    }
    if (cancel || response.escape || response.backdrop_clicked) {
        naming_replace.reset();
        naming_note.clear();
        return;
    }
    naming = std::move(text);
}

}  // namespace zvk_studio::app
