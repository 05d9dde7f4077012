/*
 * Builds the gui::Theme for the compact or the roomier form and puts it, with its font families,
 * into a context. `install` registers the families first, so the names that the text styles refer
 * to exist before the theme is set. Font files that do not load shorten the family lists but stop
 * nothing, and a page's own `heading` call goes through the same heading family.
 */
#include "zvk_style/theme.hpp"

#include <algorithm>
#include <vector>

#include "gui/context.hpp"
#include "gui/theme.hpp"
#include "gui/widgets.hpp"
#include "zvk_style/palette.hpp"

namespace zvk_style {
namespace {

constexpr gui::Rgba extreme{0x0E, 0x0A, 0x07, 255};

void load_fonts(gui::Fonts& fonts, const std::filesystem::path& root) {
    const std::filesystem::path folder = root / "remastered" / "fonts";
    struct Face {
        const char* name;
        const char* file;
    };
    std::vector<std::string> loaded;
    for (const Face& face : {Face{"cinzel-bold", "Cinzel-Bold.ttf"}, Face{"cinzel", "Cinzel-Regular.ttf"},
                             Face{"cardo", "Cardo-Regular.ttf"}}) {
        // Just the faces that loaded are noted, so the lists below gain no name without a font
        // behind it.
        if (fonts.add_font_file(face.name, folder / face.file)) loaded.emplace_back(face.name);
    }
    const auto has = [&loaded](const std::string& name) {
        return std::find(loaded.begin(), loaded.end(), name) != loaded.end();
    };
    // "" is the kit's proportional family.
    const std::vector<std::string>* existing = fonts.family("");
    // A copy, because the "" family itself is replaced below; Cardo goes to the front and the
    // faces already there follow it.
    std::vector<std::string> body = existing ? *existing : std::vector<std::string>{};
    if (has("cardo")) body.insert(body.begin(), "cardo");
    fonts.set_family("", body);
    // An existing monospace family is kept; otherwise an empty one gives the name an entry.
    if (!fonts.has_family("monospace")) fonts.set_family("monospace", {});
    for (const auto& [family, face] : {std::pair{heading_family(), "cinzel-bold"}, std::pair{title_family(), "cinzel"}}) {
        std::vector<std::string> list;
        // With Cinzel-Bold.ttf and Cardo-Regular.ttf alone and an empty kit list, heading is
        // {cinzel-bold, cardo} and title is {cardo}.
        if (has(face)) list.emplace_back(face);
        list.insert(list.end(), body.begin(), body.end());
        fonts.set_family(family, list);
    }
}

}  // namespace

const std::string& heading_family() {
    // Static, so the returned reference stays valid for callers that keep it.
    static const std::string name = "heading";
    return name;
}

const std::string& title_family() {
    static const std::string name = "title";
    return name;
}

gui::Theme theme(bool compact) {
    gui::Theme t;
    t.text.body = {"", compact ? 15.0f : 17.0f};
    t.text.button = {heading_family(), compact ? 13.5f : 16.0f};
    t.text.heading = {heading_family(), compact ? 21.0f : 30.0f};
    t.text.small = {"", compact ? 12.5f : 14.0f};
    t.text.monospace = {"monospace", compact ? 13.0f : 14.0f};
    t.spacing.item_spacing = compact ? gui::Vec2{8, 5} : gui::Vec2{10, 9};
    t.spacing.button_padding = compact ? gui::Vec2{10, 4} : gui::Vec2{16, 7};
    t.spacing.slider_width = compact ? 180.0f : 280.0f;
    // The compact form keeps the icon widths of a default gui::Theme.
    if (!compact) {
        t.spacing.icon_width = 22;
        t.spacing.icon_width_inner = 13;
    }

    gui::Visuals& v = t.visuals;  // from the kit's dark visuals
    v.override_text_colour = cream;
    v.window_fill = deep_brown;
    v.panel_fill = compact ? deep_brown : ink;
    v.window_stroke = {1.0f, dark_gold};
    // Premultiplied bytes: gold's 212, 166, 74 times 115/255 comes to about 95, 75, 33 at alpha
    // 115.
    v.selection_bg = {95, 75, 33, 115};
    v.selection_stroke = {1.0f, pale_gold};
    v.hyperlink = pale_gold;
    v.faint_bg = {29, 23, 18, 179};
    v.extreme_bg = extreme;
    v.code_bg = extreme;
    v.warn = {0xE8, 0xBB, 0x5C, 255};
    v.error = {0xE3, 0x6C, 0x5C, 255};
    v.window_rounding = 6;
    v.menu_rounding = 6;
    gui::WidgetStates& w = v.widgets;
    w.noninteractive.bg_stroke = {1.0f, {98, 74, 29, 179}};
    w.inactive.bg_stroke = {1.0f, dark_gold};
    w.inactive.bg_fill = w.inactive.weak_bg_fill = navy;
    w.hovered.bg_stroke = {1.0f, gold};
    w.hovered.bg_fill = w.hovered.weak_bg_fill = hover_navy;
    w.active.bg_stroke = {1.0f, pale_gold};
    w.active.bg_fill = w.active.weak_bg_fill = pressed_navy;
    // Only the weak fill is set for open; its bg_fill and outline stay the kit's.
    w.open.weak_bg_fill = hover_navy;
    for (gui::WidgetVisuals* state : {&w.noninteractive, &w.inactive, &w.hovered, &w.active, &w.open}) {
        state->rounding = 4;
        state->expansion = 0;
    }
    return t;
}

void install(gui::Context& context, const std::filesystem::path& root, bool compact) {
    load_fonts(context.fonts(), root);
    context.set_theme(theme(compact));
}

void heading(gui::Context& context, std::string_view text, float size) {
    gui::label(context, text, {gui::LabelStyle::Plain, gold, heading_family(), size});
}

}  // namespace zvk_style
