/*
 * Draws the packs mode's side panel afresh on every frame, reading from the PackEditor and writing
 * what the user changes straight back to it. side() runs from top to bottom: choosing a pack,
 * then, if one is open, the manifest grid, the description, the store statement, the save buttons
 * and the summary. The order matters, because the buttons' state is worked out after the fields
 * above them have taken this frame's input. Comma-separated lists stay as text in the editor,
 * while the other manifest fields are edited in place.
 */
#include "zvk_studio/packs/side.hpp"

#include <array>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "gui/context.hpp"
#include "gui/layout.hpp"
#include "gui/widgets.hpp"
#include "zvk_packs/slots.hpp"
#include "zvk_studio/packs/build_and_play.hpp"
#include "zvk_studio/packs/feedback.hpp"
#include "zvk_style/theme.hpp"

namespace zvk_studio::packs {
namespace fs = std::filesystem;

namespace {

// The chosen text itself is stored in the manifest and compared with these entries, so rewording
// one leaves older packs showing their licence with no entry marked. Keep the array's size equal
// to the number of entries: a larger size would leave null pointers at the end.
constexpr std::array<const char*, 6> licences = {"All rights reserved", "CC BY 4.0",   "CC BY-SA 4.0",
                                                  "CC BY-NC 4.0",        "CC0 1.0",     "Other (in the credits)"};

// True for empty text as well, since the search then finds nothing.
bool blank(std::string_view text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos; }

// The editors' width in the manifest grid: a grid's columns fit their
// content, so a field without a width of its own would shrink to nothing.
constexpr float field_width = 240;

// A label in the grid's first column, then the editor in the second.
void row_label(gui::Context& context, const char* text) { gui::label(context, text); }

// Edits the text in place and closes the grid row itself, so the caller must not end the row
// again.
void field_row(gui::Context& context, const char* label, const char* id, std::string& text,
               const std::string& hover = {}) {
    row_label(context, label);
    const gui::Response r = gui::text_field(context, id, text, {.width = field_width});
    hover_text(context, r, hover);
    gui::end_row(context);
}

void manifest_grid(gui::Context& context, PackEditor& editor) {
    // A reference, so each edit lands in the editor's own manifest and the dirty() call later in
    // the same frame sees it.
    zvk_packs::Manifest& m = editor.manifest;
    gui::grid(context, {.id = "manifest", .columns = 2, .spacing = {8, 6}}, [&] {
        field_row(context, "Id", "##id", m.id, "author.name: lower case, digits, - and _");
        field_row(context, "Name", "##name", m.name);

        row_label(context, "Version");
        gui::horizontal(context, [&] {
            gui::text_field(context, "##version", m.version, {.width = 80});
            constexpr std::array<const char*, 3> parts = {"patch", "minor", "major"};
            // The index is what bump() receives: 0 for patch, 1 for minor, 2 for major. Reordering
            // the names would make a button raise the wrong part.
            for (unsigned part = 0; part < parts.size(); ++part)
                if (gui::small_button(context, fmt::format("+{}", parts[part])).clicked)
                    m.version = bump(m.version, part);
        });
        gui::end_row(context);

        // Bound to the editor's text and not to the manifest's list. Parsing on every key press
        // would drop a comma just typed, because the piece after it is still blank.
        field_row(context, "Authors", "##authors", editor.authors, "Separated by commas");

        row_label(context, "Kind");
        gui::horizontal(context, [&] {
            if (gui::radio(context, m.kind == zvk_packs::Kind::Visual, "Visual").clicked)
                m.kind = zvk_packs::Kind::Visual;
            // Kept in a variable because the same response serves both the hover text and the
            // click.
            const gui::Response gameplay = gui::radio(context, m.kind == zvk_packs::Kind::Gameplay, "Gameplay");
            hover_text(context, gameplay,
                       "Changes how the game plays (tuning/): marked in the launcher, recorded in results");
            if (gameplay.clicked) m.kind = zvk_packs::Kind::Gameplay;
        });
        gui::end_row(context);

        field_row(context, "Remaster", "##engine", m.engine, "The versions it works with, as >=0.1");

        row_label(context, "Source");
        // The field needs a string but the source is optional, so a copy is made each frame, empty
        // when there is none.
        std::string source = m.source.value_or(std::string());
        const gui::Response r = gui::text_field(context, "##source", source, {.width = field_width});
        hover_text(context, r, "Where the pack and its updates come from");
        // Three spaces give no source, while text with leading spaces is kept as typed. Writing
        // only on a change means that drawing the panel never alters a source read from the file.
        if (r.changed) m.source = blank(source) ? std::nullopt : std::optional<std::string>(source);
        gui::end_row(context);

        field_row(context, "Needs", "##requires", editor.requires_, "Other packs' ids, separated by commas");
        field_row(context, "Not with", "##conflicts", editor.conflicts, "Packs' ids it must not be on with");
    });
}

// Describes the editor's slots and findings and changes nothing, hence the const reference.
void summary(gui::Context& context, const PackEditor& editor) {
    // For example, 3 slots of kind hud and 12 of kind textures give "Changes: 3 hud, 12 textures".
    const std::vector<std::string> kinds = counts(zvk_packs::kind_counts(editor.slots));
    const std::string listed = kinds.empty() ? std::string("nothing yet") : fmt::format("{}", fmt::join(kinds, ", "));
    gui::label(context, fmt::format("Changes: {}", listed), {.style = gui::LabelStyle::Strong});
    if (editor.findings.empty()) {
        gui::label(context, "No problems found.", {.colour = all_clear_green});
        return;
    }
    // Findings keep the editor's order, so a warning can stand above an error; whatever is not an
    // error is shown in amber.
    for (const auto& finding : editor.findings)
        wrapped_label(context, finding.text,
                      {.colour = finding.severity == zvk_packs::Severity::Error ? problem_red : note_amber});
}

}  // namespace

void store_declaration(gui::Context& context, zvk_packs::Manifest& manifest) {
    gui::label(context, "For the pack store", {.style = gui::LabelStyle::Strong});
    wrapped_label(context,
                  "Only needed to share the pack in the store, which lists packs with this statement ticked. Packs for "
                  "yourself don't need it.",
                  {.style = gui::LabelStyle::Small});
    // A missing statement is treated as a default one, so the comparison below finds no difference
    // until the user changes something, and drawing alone never creates a statement.
    const zvk_packs::Declaration before = manifest.declaration.value_or(zvk_packs::Declaration{});
    zvk_packs::Declaration copy = before;

    const gui::Response own = wrapped_check_box(
        context, copy.own_work, "Everything in this pack is our own work, or used with permission and credited below");
    hover_text(context, own,
               "Nothing from the game's files or made from them (upscales, edits, redraws, extracted models), and no "
               "logos, names or artwork of Kestrel Vane, Tamberly Pictures or their partners");
    const gui::Response recipes =
        wrapped_check_box(context, copy.recipes, "Some of it is recipes applied to the player's own game files");
    hover_text(context, recipes, "Instructions such as crops or filters, carrying none of the game's files");

    gui::horizontal(context, [&] {
        gui::label(context, "Licence");
        // The button shows the stored text even when it is not in the list; only an empty licence
        // shows the prompt.
        gui::combo(context, "##store licence", 200, copy.licence.empty() ? "Choose..." : copy.licence, [&] {
            for (const char* licence : licences)
                if (gui::selectable_label(context, copy.licence == licence, licence).clicked) copy.licence = licence;
        });
    });

    gui::label(context, "Credits and permissions");
    const float width = available_width(context);
    const gui::Response credits = gui::text_area(context, "##credits", copy.credits, 2, width);
    empty_hint(context, credits, copy.credits,
               "Who made what; for anything not your own, whose it is and their permission");

    // Ticking a box stores a statement; unticking it again, with both texts empty, stores none, so
    // the manifest equals the saved one and is no longer dirty. A single space in the credits
    // counts as text and keeps the statement.
    if (copy != before) {
        const bool empty = !copy.own_work && !copy.recipes && copy.licence.empty() && copy.credits.empty();
        manifest.declaration = empty ? std::nullopt : std::optional<zvk_packs::Declaration>(copy);
    }
    // Looks at the manifest and not the copy, after the write above, so the message already
    // reflects this frame's change.
    if (manifest.declaration)
        if (const auto missing = manifest.declaration->missing())
            gui::label(context, fmt::format("Not ready for the store: {}.", *missing), {.colour = note_amber});
}

void side(gui::Context& context, PackEditor& editor) {
    zvk_style::heading(context, "Pack", 20);
    gui::horizontal(context, [&] {
        if (gui::button(context, "New pack...").clicked) editor.new_pack = NewPack{};
        // A cancelled picker returns nothing, and the current pack then stays open.
        if (gui::button(context, "Open a folder...").clicked)
            if (auto picked = context.picker().pick_folder({})) editor.open(*picked);
    });

    if (!editor.installed_packs.empty()) {
        // The click is only noted inside the loop and acted on after the section is drawn, so the
        // editor is not changed while its list is being walked.
        std::optional<fs::path> chosen;
        section(context, "Your installed packs", "installed packs", false, [&] {
            for (const InstalledPack& installed : editor.installed_packs)
                if (gui::button(context, fmt::format("{}  ({})", installed.name, installed.id)).clicked)
                    chosen = installed.folder;
        });
        if (chosen) editor.open(*chosen);
    }

    // Tested after the opening buttons, so a pack opened by a click above gets its fields drawn in
    // the same frame.
    if (!editor.pack) return;
    gui::separator(context);
    // A copy, not a reference: Revert passes it to open(), which can replace the pack that holds
    // the original.
    const fs::path folder = editor.pack->dir;
    gui::label(context, folder.string(), {.style = gui::LabelStyle::Small});
    gui::horizontal(context, [&] {
        if (gui::button(context, "Show the folder").clicked) open_with_system(folder);
        if (gui::button(context, "Read again").clicked) editor.refresh();
    });
    gui::space(context, 6);
    manifest_grid(context, editor);
    gui::label(context, "Description");
    gui::text_area(context, "##description", editor.manifest.description, 3, available_width(context));
    gui::space(context, 6);
    store_declaration(context, editor.manifest);

    // Worked out once, after every field above has been drawn, so this frame's typing enables the
    // buttons. Both use the same value, even if Save has just been clicked.
    const bool dirty = editor.dirty();
    gui::horizontal(context, [&] {
        if (gui::button(context, "Save    Ctrl+S", {.enabled = dirty}).clicked) editor.save();
        // Reverting is opening the same folder again: the fields are filled from disk and the
        // unsaved edits are dropped.
        if (gui::button(context, "Revert", {.enabled = dirty}).clicked) editor.open(folder);
    });
    gui::separator(context);
    summary(context, editor);
}

}  // namespace zvk_studio::packs
