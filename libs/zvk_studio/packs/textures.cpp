/*
 * Shows a filtered list of the game's textures beside the selected one, drawn as the game has it
 * and as the pack replaces it. The selected texture's two pictures are cached in the editor
 * without its name, so choosing another row has to clear them. Buttons return an action from the
 * drawing code, and it is carried out once both columns are done. Export, replace and take-out
 * change the pack folder, report through the editor's status and refresh it, which is how the list
 * learns of the change.
 */
#include "zvk_studio/packs/textures.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <system_error>

#include <fmt/format.h>
#include <imgui.h>

#include "gui/containers.hpp"
#include "gui/context.hpp"
#include "gui/layout.hpp"
#include "gui/widgets.hpp"
#include "zvk_assets/remaster.hpp"
#include "zvk_assets/texture.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_core/text.hpp"
#include "zvk_packs/authoring.hpp"
#include "zvk_studio/packs/build_and_play.hpp"
#include "zvk_studio/packs/feedback.hpp"

namespace zvk_studio::packs {
namespace fs = std::filesystem;

namespace {

// The pack's textures are keyed by lower-case, normalised names, so "WBTEX\Small.fsh" and
// "wbtex/small.fsh" meet at one entry. The pointer leads into the map and must not be kept across
// a refresh; null means the pack has no replacement.
const fs::path* replacement_of(const PackEditor& editor, const std::string& name) {
    const auto found = editor.pack_textures.find(zvk_assets::vfs::normalize(zvk_core::ascii_lower(name)));
    return found == editor.pack_textures.end() ? nullptr : &found->second;
}

void load_game_picture(gui::Context& context, PackEditor& editor, const std::string& name) {
    // Loaded once per selection: a picture already there is taken to be the right one. A failed
    // load leaves it empty and is tried again on the next frame.
    if (editor.game_picture || !editor.vfs) return;
    auto loaded = zvk_assets::texture::load(*editor.vfs, name);
    if (!loaded || loaded->width == 0 || loaded->height == 0 || loaded->levels.empty()) return;
    auto texture = context.load_texture("original " + name, loaded->width, loaded->height, loaded->levels[0]);
    if (!texture) return;
    editor.game_picture = Shown{std::move(*texture), loaded->width, loaded->height};
}

// Read again whenever the PNG's path or modification time changes, so an
// edit made in a paint program shows without a click.
void load_pack_picture(gui::Context& context, PackEditor& editor, const std::string& name) {
    const fs::path* png = replacement_of(editor, name);
    if (!png) {
        editor.pack_picture.reset();
        return;
    }
    // Taken before the file is read. If the file is saved again during the read, its newer time no
    // longer matches the one kept, and the next frame reads it again.
    const auto now = modified(*png);
    Shown* shown = editor.pack_picture ? &*editor.pack_picture : nullptr;
    if (shown && shown->path == *png && shown->modified == now) return;
    // Cleared before loading, so that a PNG that can't be read shows as none instead of as its old
    // picture. Nothing is remembered about the failure, so a half-written file is tried each frame
    // until it loads.
    editor.pack_picture.reset();
    auto loaded = zvk_assets::remaster::load_png_level0(*png);
    if (!loaded || loaded->width == 0 || loaded->height == 0 || loaded->levels.empty()) return;
    auto texture = context.load_texture("pack " + png->string(), loaded->width, loaded->height, loaded->levels[0]);
    if (!texture) return;
    editor.pack_picture = Shown{std::move(*texture), loaded->width, loaded->height, *png, now};
}

void texture_picture(gui::Context& context, const std::optional<Shown>& shown, const char* caption) {
    vertical_group(context, [&] {
        if (!shown) {
            gui::label(context, fmt::format("{}: none", caption));
            return;
        }
        gui::label(context, fmt::format("{}: {} x {}", caption, shown->width, shown->height));
        gui::image(context, shown->texture.id(), shown_size(shown->width, shown->height));
    });
}

// Writes the PNG first and lists it afterwards, so a failed save adds no line for a file that
// isn't there. The returned text is the status, for success and failure alike.
std::string export_texture(PackEditor& editor, const fs::path& folder, const std::string& name) {
    const fs::path destination = zvk_packs::authoring::texture_png(folder, name);
    if (!editor.vfs) return fmt::format("{}: no game data", name);
    // Loaded anew because what the editor keeps for display is a texture with its size, not the
    // pixels.
    auto loaded = zvk_assets::texture::load(*editor.vfs, name);
    if (!loaded) return loaded.error().text();
    if (loaded->levels.empty()) return fmt::format("{}: no picture", name);
    if (auto saved = zvk_assets::remaster::save_png(destination, loaded->width, loaded->height, loaded->levels[0]);
        !saved)
        return saved.error();
    if (auto added = zvk_packs::authoring::add_texture(folder, name, destination); !added) return added.error().text();
    return fmt::format("Exported {}: paint it, it is shown here as it changes.", destination.string());
}

// The picked file is copied as it is, without being decoded: one that is no PNG still becomes the
// replacement, and its picture then shows as none.
std::string replace_texture(const fs::path& folder, const std::string& name, const fs::path& picked) {
    const fs::path destination = zvk_packs::authoring::texture_png(folder, name);
    // add_file takes a path relative to the pack. For wbtex/small.fsh the copy ends up at
    // textures/wbtex/small.png.
    const std::string relative = destination.lexically_relative(folder).generic_string();
    auto copied = zvk_packs::authoring::add_file(folder, relative, picked);
    if (!copied) return copied.error().text();
    if (auto added = zvk_packs::authoring::add_texture(folder, name, *copied); !added) return added.error().text();
    return fmt::format("{} replaces {}.", copied->string(), name);
}

std::string take_out_texture(const fs::path& folder, const std::string& name) {
    auto removed = zvk_packs::authoring::remove_texture(folder, name);
    if (!removed) return removed.error().text();
    // A path comes back only when the PNG has no other texture left using it; without one the file
    // stays.
    if (*removed) {
        std::error_code ignored;
        // A failed deletion is ignored, since the texture's line is already gone and the game's
        // picture is back in use either way.
        fs::remove(**removed, ignored);
    }
    return fmt::format("{} is the game's again.", name);
}

// What a button asks for, handed back to textures() so that nothing changes the pack while the
// columns are being drawn.
enum class TextureAction { None, Export, Replace, Open, ShowFolder, TakeOut };

TextureAction selected_texture_body(gui::Context& context, PackEditor& editor, const std::string& name) {
    load_game_picture(context, editor, name);
    load_pack_picture(context, editor, name);
    gui::label(context, name, {.style = gui::LabelStyle::Strong});
    gui::horizontal(context, [&] {
        texture_picture(context, editor.game_picture, "The game's");
        texture_picture(context, editor.pack_picture, "The pack's");
    });
    // Needs both pictures: while either is missing or unreadable there is nothing to compare and
    // no warning.
    if (editor.game_picture && editor.pack_picture &&
        proportions_differ(editor.game_picture->width, editor.game_picture->height, editor.pack_picture->width,
                           editor.pack_picture->height))
        wrapped_label(context, "Its proportions differ from the game's: it is drawn fitted inside the original's area.",
                      {.colour = note_amber});
    gui::space(context, 6);
    TextureAction action = TextureAction::None;
    // Decides which buttons appear by whether the pack lists a replacement, not by whether its PNG
    // loads. A broken replacement can therefore still be opened or taken out.
    const fs::path* png = replacement_of(editor, name);
    if (!png) {
        gui::horizontal(context, [&] {
            if (gui::button(context, "Export into the pack to paint",
                            {.hover_text = "The game's picture as a PNG in the pack, listed in textures.txt"})
                    .clicked)
                action = TextureAction::Export;
            if (gui::button(context, "Replace with a PNG...").clicked) action = TextureAction::Replace;
        });
        return action;
    }
    wrapped_label(context, png->string(), {.style = gui::LabelStyle::Small});
    gui::horizontal(context, [&] {
        if (gui::button(context, "Open the PNG").clicked) action = TextureAction::Open;
        if (gui::button(context, "Show it in its folder").clicked) action = TextureAction::ShowFolder;
        if (gui::button(context, "Take it out of the pack",
                        {.hover_text = "Its line goes from textures.txt; the PNG is deleted when no other texture uses it"})
                .clicked)
            action = TextureAction::TakeOut;
    });
    return action;
}

}  // namespace

// An empty filter is found in any name, so it lets the whole list through. The results are
// positions in game_textures and hold only while that list stays unchanged.
std::vector<std::size_t> passing_textures(const PackEditor& editor) {
    const std::string filter = zvk_core::ascii_lower(editor.texture_filter);
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < editor.game_textures.size(); ++i) {
        const std::string lower = zvk_core::ascii_lower(editor.game_textures[i]);
        if (lower.find(filter) == std::string::npos) continue;
        // Just the lookup uses the normalised name; the filter is matched against the lower-case
        // name as the game spells it.
        if (editor.textures_flag && !editor.pack_textures.contains(zvk_assets::vfs::normalize(lower))) continue;
        out.push_back(i);
    }
    return out;
}

gui::Vec2 shown_size(std::uint32_t width, std::uint32_t height) {
    // The 1 keeps the division below defined for a picture of 0 x 0.
    const std::uint32_t larger = std::max({width, height, 1u});
    // 512 x 64 gives 256 / 512 = 0.5 and is drawn at 256 x 32. 16 x 16 would give 16, is held at 4
    // and is drawn at 64 x 64.
    const float scale = std::min(256.0f / static_cast<float>(larger), 4.0f);
    return {static_cast<float>(width) * scale, static_cast<float>(height) * scale};
}

// Compares width over height as a plain difference. 256 x 128 against 255 x 128 is 2.0 against
// about 1.992, close enough; against 256 x 256 it is 2.0 against 1.0 and differs. A height of zero
// counts as no difference, which avoids dividing by it.
bool proportions_differ(std::uint32_t game_width, std::uint32_t game_height, std::uint32_t pack_width,
                        std::uint32_t pack_height) {
    if (game_height == 0 || pack_height == 0) return false;
    const float game = static_cast<float>(game_width) / static_cast<float>(game_height);
    const float pack = static_cast<float>(pack_width) / static_cast<float>(pack_height);
    return std::fabs(game - pack) > 0.01f;
}

void textures(gui::Context& context, PackEditor& editor) {
    // A PNG painted elsewhere shows within half a second.
    context.request_repaint_after(std::chrono::milliseconds(500));
    if (!editor.pack) return;
    const fs::path folder = editor.pack->dir;
    gui::horizontal(context, [&] {
        gui::label(context, "Find");
        gui::text_field(context, "##Find", editor.texture_filter, {.width = 200});
        gui::check_box(context, editor.textures_flag, "Only the pack's");
        gui::label(context, fmt::format("{} in the pack", editor.pack_textures.size()));
    });
    // Worked out after the filter fields are drawn, so typing takes effect in the same frame.
    const std::vector<std::size_t> shown = passing_textures(editor);
    TextureAction action = TextureAction::None;
    two_columns(
        context, "textures columns",
        [&] {
            gui::label(context, fmt::format("{} textures", shown.size()));
            // The list is told its row height in advance: a line of text, 4 more, and ImGui's gap
            // between items.
            const float row_height = ImGui::GetTextLineHeight() + 4 + ImGui::GetStyle().ItemSpacing.y;
            gui::scroll_rows(context, {.id = "texture list"}, shown.size(), row_height, [&](std::size_t row) {
                const std::string& name = editor.game_textures[shown[row]];
                const std::string text = (replacement_of(editor, name) ? "* " : "  ") + name;
                const bool selected = editor.selected_texture == name;
                if (gui::selectable_label(context, selected, text).clicked) {
                    // Both pictures belong to the texture selected before. Without the resets the
                    // old game picture would stay under the new name, as it is loaded only when
                    // empty.
                    editor.selected_texture = name;
                    editor.game_picture.reset();
                    editor.pack_picture.reset();
                }
            });
        },
        [&] {
            if (!editor.selected_texture) {
                wrapped_label(context, "Pick a texture. A * marks those the pack replaces.");
                return;
            }
            action = selected_texture_body(context, editor, *editor.selected_texture);
        });

    // From here on nothing drawn depends on the lists any more, so a refresh can replace them.
    if (action == TextureAction::None || !editor.selected_texture) return;
    const std::string name = *editor.selected_texture;
    switch (action) {
    case TextureAction::Export:
        editor.status = export_texture(editor, folder, name);
        editor.refresh();
        break;
    case TextureAction::Replace: {
        const auto picked = context.picker().pick_file({.filters = {{"PNG", {"png"}}}});
        // Cancelled: no copy, no refresh, and the earlier status stays.
        if (!picked) return;
        editor.status = replace_texture(folder, name, *picked);
        editor.refresh();
        break;
    }
    case TextureAction::Open:
        if (const fs::path* png = replacement_of(editor, name)) open_with_system(*png);
        break;
    case TextureAction::ShowFolder:
        // Opening needs a folder to show, so a path without a parent does nothing.
        if (const fs::path* png = replacement_of(editor, name); png && png->has_parent_path())
            open_with_system(png->parent_path());
        break;
    case TextureAction::TakeOut:
        editor.status = take_out_texture(folder, name);
        editor.pack_picture.reset();
        editor.refresh();
        break;
    case TextureAction::None: break;
    }
}

}  // namespace zvk_studio::packs
