/*
 * Shows a searchable grid of texture names while the editor has a pending pick, and applies the
 * clicked name to whatever the pick was for. Each frame `browser` filters the bank names, draws a
 * cell for each and only notes a click; once the window is done it clears the pick and `carry_out`
 * changes the scene or the values. Textures are fetched from the editor's store by the cells in
 * view alone, so a long list costs little.
 */
#include "zvk_studio/panels/browser.hpp"

#include <algorithm>
#include <optional>
#include <variant>

#include <fmt/format.h>
#include <imgui.h>

#include "gui/context.hpp"
#include "gui/layout.hpp"
#include "gui/menus.hpp"
#include "gui/painter.hpp"
#include "gui/response.hpp"
#include "gui/widgets.hpp"
#include "zvk_studio/app/editor.hpp"
#include "zvk_studio/panels/add_menu.hpp"
#include "zvk_studio/textures/textures.hpp"

namespace zvk_studio::panels {

namespace {

constexpr float cell_w = 100, cell_h = 112;

// Characters, not bytes: a caption never cuts a UTF-8 sequence.
std::size_t characters(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        // UTF-8 continuation bytes have the form 10xxxxxx; counting the others counts each
        // character once.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string first_characters(std::string_view text, std::size_t n) {
    std::size_t seen = 0, at = 0;
    for (; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
            // Stops at the lead byte of character n + 1, after the last continuation byte of
            // character n. For "éa" and n = 1 the two bytes of "é" are kept and the loop ends at
            // index 2. A shorter text is returned whole.
            if (seen == n)
                break;
            ++seen;
        }
    }
    return std::string(text.substr(0, at));
}

// The result may point into `buffer`, so the caller keeps that string alive and unchanged while it
// uses the note.
const char* pick_note(const app::Pick& pick, std::string& buffer) {
    if (std::holds_alternative<app::Pick::ForElement>(pick.target))
        return "for the image";
    if (const auto* value = std::get_if<app::Pick::ForValue>(&pick.target)) {
        buffer = fmt::format("for {}", value->name);
        return buffer.c_str();
    }
    return "a new image";
}

// One cell at the cursor; true when clicked. Painted only in view.
bool cell(app::Editor& editor, gui::Context& context, const std::string& name, std::size_t index) {
    gui::before_item(context, cell_w);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Space is reserved even for a cell out of view, which keeps the scroll range and the other
    // cells' places right. Leaving before `textures.get` is what stops unseen textures from being
    // decoded.
    ImGui::Dummy(ImVec2(cell_w, cell_h));
    if (!ImGui::IsItemVisible())
        return false;
    const gui::Rect r{{at.x, at.y}, {at.x + cell_w, at.y + cell_h}};
    const gui::Response response = gui::interact(context, fmt::format("cell {}", index), r);
    gui::Painter painter(ImGui::GetWindowDrawList(), r, context.recorder());
    if (response.hovered) {
        const ImVec4 c = ImGui::GetStyleColorVec4(ImGuiCol_HeaderHovered);
        const auto b = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
        // Colour channels are multiplied by alpha because the painter takes premultiplied colours;
        // adding 0.5 rounds to the nearest byte.
        painter.rect_filled(r, 3, {b(c.x * c.w), b(c.y * c.w), b(c.z * c.w), b(c.w)});
        ImGui::SetTooltip("%s", name.c_str());
        if (context.recorder())
            context.recorder()->items.push_back({gui::ItemKind::Tooltip, {}, name, r});
    }
    // The picture area is 88 by 84 points, which leaves the lowest 24 points of the cell for the
    // caption.
    const gui::Rect picture{{r.min.x + 6, r.min.y + 4}, {r.min.x + 94, r.min.y + 88}};
    painter.rect_filled(picture, 0, {14, 10, 7, 255});
    // A side of zero would divide by zero below, so such a texture leaves the dark square empty.
    if (const textures::Tex* tex = editor.textures.get(context, name); tex && tex->size[0] && tex->size[1]) {
        // The smaller ratio fits both sides and keeps the shape, enlarging small textures too: 8
        // by 4 gives min(11, 21) = 11, drawn 88 by 44.
        const float k = std::min(88.0f / static_cast<float>(tex->size[0]), 84.0f / static_cast<float>(tex->size[1]));
        const float w = k * static_cast<float>(tex->size[0]), h = k * static_cast<float>(tex->size[1]);
        const float cx = (picture.min.x + picture.max.x) / 2, cy = (picture.min.y + picture.max.y) / 2;
        painter.image(tex->handle.id(), {{cx - w / 2, cy - h / 2}, {cx + w / 2, cy + h / 2}}, {{0, 0}, {1, 1}},
                      {255, 255, 255, 255});
    }
    const ImVec4 t = ImGui::GetStyleColorVec4(ImGuiCol_Text);
    const auto b = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
    const std::string shown = caption(name);
    painter.text({(r.min.x + r.max.x) / 2, r.max.y - 4}, gui::Align::Center, gui::Align::Max, shown,
                 context.font("", 11), 11, {b(t.x * t.w), b(t.y * t.w), b(t.z * t.w), b(t.w)});
    // Recorded under the full name with the shortened caption as its text, so a cell can be found
    // by name even when its caption is cut.
    if (context.recorder())
        context.recorder()->items.push_back({gui::ItemKind::Label, name, shown, r});
    return response.clicked;
}

// An element pick changes only the texture, and does nothing if the path no longer leads to an
// element or that element is not an image. A value pick sets the editor's current value and leaves
// the scene alone. Any other pick adds a new image.
void carry_out(app::Editor& editor, gui::Context& context, const app::Pick& pick, const std::string& name) {
    if (const auto* element = std::get_if<app::Pick::ForElement>(&pick.target)) {
        if (zvk_hud::Element* e = editor.scene.get(element->path))
            if (auto* image = std::get_if<zvk_hud::Image>(&e->kind))
                image->texture = name;
    } else if (const auto* value = std::get_if<app::Pick::ForValue>(&pick.target)) {
        editor.values.set(value->name, zvk_hud::Value{zvk_hud::Value::Text{name}});
    } else {
        zvk_hud::Element e;
        e.name = name;
        zvk_hud::Image image;
        image.texture = name;
        e.kind = image;
        // Kept when the texture cannot be had; otherwise the new image takes the texture's own
        // size.
        zvk_hud::Vec2 size{64, 64};
        if (const textures::Tex* tex = editor.textures.get(context, name))
            size = {static_cast<float>(tex->size[0]), static_cast<float>(tex->size[1])};
        editor.add(centred(editor, std::move(e), size));
    }
}

}  // namespace

// Keeps the order of `names`. An empty search is found in every name, so it returns the full list.
std::vector<std::string> filtered(const std::vector<std::string>& names, std::string_view search) {
    const std::string needle = textures::lower(search);
    std::vector<std::string> out;
    for (const auto& name : names)
        if (textures::lower(name).find(needle) != std::string::npos)
            out.push_back(name);
    return out;
}

std::string caption(std::string_view name) {
    if (characters(name) <= 16)
        return std::string(name);
    // 15 characters and the mark make 16, so a cut caption is never longer than an uncut one may
    // be.
    return first_characters(name, 15) + "~";
}

void browser(app::Editor& editor, gui::Context& context) {
    if (!editor.pick)
        return;
    // A copy, because the editor's pick is cleared before `carry_out` reads the target.
    const app::Pick pick = *editor.pick;
    bool open = true;
    std::optional<std::string> picked;
    gui::floating_window(context, {"Textures", true, {600, 620}}, open, [&] {
        gui::horizontal(context, [&] {
            gui::label(context, "Search");
            // Held every frame, so that single-key shortcuts stay quiet while it is open.
            gui::text_field(context, "##texture search", editor.browser_filter, {.request_focus = true});
            std::string buffer;
            gui::label(context, pick_note(pick, buffer), {.style = gui::LabelStyle::Weak});
        });
        gui::label(context, "root/HUD's textures; type any other path in the texture's box.",
                   {.style = gui::LabelStyle::Weak});
        const std::vector<std::string> names = filtered(editor.textures.banks, editor.browser_filter);
        // A child window of its own scrolls the cells while the search field stays in place.
        ImGui::BeginChild("texture cells", ImVec2(0, 0));
        gui::horizontal_wrapped(context, [&] {
            for (std::size_t i = 0; i < names.size(); ++i)
                if (cell(editor, context, names[i], i))
                    picked = names[i];
        });
        ImGui::EndChild();
    });
    // A click on a cell counts even if the window closes in the same frame; closing without one
    // drops the pick and changes nothing.
    if (picked) {
        editor.pick.reset();
        carry_out(editor, context, pick, *picked);
    } else if (!open) {
        editor.pick.reset();
    }
}

}  // namespace zvk_studio::panels
