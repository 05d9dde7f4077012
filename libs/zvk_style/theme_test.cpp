// The installed theme: its text styles, spacing and colours in both forms,
// the widget states, and the font families with and without the faces.
#include "zvk_style/theme.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <fstream>

#include "gui/theme.hpp"
#include "gui/widgets.hpp"
#include "testing/font_fixtures.hpp"
#include "testing/style_frames.hpp"
#include "testing/temp_dir.hpp"

namespace {
namespace fs = std::filesystem;

using gui::Rgba;
using gui::TextStyle;
using gui::Vec2;

// Written out again rather than taken from the palette header, so a changed palette value fails
// these tests.
constexpr Rgba cream{0xEF, 0xE4, 0xCC, 255};
constexpr Rgba gold{0xD4, 0xA6, 0x4A, 255};
constexpr Rgba dark_gold{0x8C, 0x6A, 0x2A, 255};
constexpr Rgba pale_gold{0xF6, 0xE3, 0xB0, 255};
constexpr Rgba ink{0x15, 0x10, 0x0B, 255};
constexpr Rgba deep_brown{0x1F, 0x18, 0x12, 255};
constexpr Rgba navy{0x1B, 0x27, 0x40, 255};
constexpr Rgba hover_navy{0x28, 0x3A, 0x5E, 255};
constexpr Rgba pressed_navy{0x34, 0x4A, 0x76, 255};

// One row of expected values for a form of the theme; the brace initialisers below fill it by
// position, so a moved field must move in both rows.
struct Form {
    bool compact;
    float body, button, heading, small, monospace;
    Vec2 spacing, padding;
    float slider;
    float icon, icon_inner;
    Rgba panel;
};

// Installs both forms in turn and checks three layers: the theme held by the context, the ImGui
// style made from it, and the five widget states.
TEST(StyleTheme, InstalledStyleMatchesItsFormTable) {
    // A default theme, the source of expected values for what `theme` leaves alone, such as the
    // compact icon widths.
    const gui::Theme kit;
    const Form forms[] = {
        {false, 17, 16, 30, 14, 14, {10, 9}, {16, 7}, 280, 22, 13, ink},
        {true, 15, 13.5f, 21, 12.5f, 13, {8, 5}, {10, 4}, 180, kit.spacing.icon_width, kit.spacing.icon_width_inner,
         deep_brown},
    };
    // Holds no font files, so the style is shown not to depend on the faces.
    const zvk_testing::TempDir root;
    for (const Form& f : forms) {
        SCOPED_TRACE(f.compact ? "compact" : "launcher");
        auto frames = zvk_testing::StyleFrames::start(root.path(), f.compact);
        ASSERT_TRUE(frames);
        const gui::Theme& t = frames->context().theme();
        EXPECT_EQ(t.text.body, (TextStyle{"", f.body}));
        EXPECT_EQ(t.text.button, (TextStyle{"heading", f.button}));
        EXPECT_EQ(t.text.heading, (TextStyle{"heading", f.heading}));
        EXPECT_EQ(t.text.small, (TextStyle{"", f.small}));
        EXPECT_EQ(t.text.monospace, (TextStyle{"monospace", f.monospace}));
        EXPECT_EQ(t.spacing.item_spacing, f.spacing);
        EXPECT_EQ(t.spacing.button_padding, f.padding);
        EXPECT_EQ(t.spacing.slider_width, f.slider);
        EXPECT_EQ(t.spacing.icon_width, f.icon);
        EXPECT_EQ(t.spacing.icon_width_inner, f.icon_inner);
        EXPECT_EQ(t.visuals.panel_fill, f.panel);
        EXPECT_EQ(t.visuals.window_fill, deep_brown);
        EXPECT_EQ(t.visuals.override_text_colour, cream);
        EXPECT_EQ(t.visuals.selection_bg, (Rgba{95, 75, 33, 115}));
        EXPECT_EQ(t.visuals.faint_bg, (Rgba{29, 23, 18, 179}));

        // Carried into ImGui's own style.
        const ImGuiStyle& style = ImGui::GetStyle();
        EXPECT_EQ(style.ItemSpacing.x, f.spacing.x);
        EXPECT_EQ(style.ItemSpacing.y, f.spacing.y);
        EXPECT_EQ(style.FramePadding.x, f.padding.x);
        EXPECT_EQ(style.FramePadding.y, f.padding.y);
        // ImGui keeps colours as floats; packing them back to eight bits a channel allows an exact
        // comparison.
        EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(style.Colors[ImGuiCol_Button]), IM_COL32(navy.r, navy.g, navy.b, 255));
        EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(style.Colors[ImGuiCol_Text]), IM_COL32(cream.r, cream.g, cream.b, 255));
        // The selection's straight form of its premultiplied bytes.
        EXPECT_NEAR(style.Colors[ImGuiCol_TextSelectedBg].x, 212 / 255.0f, 0.01);
        // Alpha is plain 115/255, so its tolerance is tight. Red above is undone from rounded
        // bytes: 95/115 is 0.826 against 212/255 = 0.831, which needs the wider 0.01.
        EXPECT_NEAR(style.Colors[ImGuiCol_TextSelectedBg].w, 115 / 255.0f, 0.001);

        // Pairs a state of the installed theme with what it should hold; `v` refers into the
        // context's theme, so the rows must not outlive it.
        struct State {
            const char* name;
            const gui::WidgetVisuals& v;
            gui::Stroke outline;
            Rgba fill, weak;
        };
        const gui::WidgetStates& w = t.visuals.widgets;
        const gui::WidgetStates& dark = kit.visuals.widgets;
        // Where `theme` sets nothing, the expected value is the kit's own: both fills of
        // non-interactive, and the outline and bg_fill of open.
        const State states[] = {
            {"non-interactive", w.noninteractive, {1, {98, 74, 29, 179}}, dark.noninteractive.bg_fill,
             dark.noninteractive.weak_bg_fill},
            {"inactive", w.inactive, {1, dark_gold}, navy, navy},
            {"hovered", w.hovered, {1, gold}, hover_navy, hover_navy},
            {"active", w.active, {1, pale_gold}, pressed_navy, pressed_navy},
            {"open", w.open, dark.open.bg_stroke, dark.open.bg_fill, hover_navy},
        };
        for (const State& s : states) {
            SCOPED_TRACE(s.name);
            EXPECT_EQ(s.v.bg_stroke.width, s.outline.width);
            EXPECT_EQ(s.v.bg_stroke.colour, s.outline.colour);
            EXPECT_EQ(s.v.bg_fill, s.fill);
            EXPECT_EQ(s.v.weak_bg_fill, s.weak);
            EXPECT_EQ(s.v.rounding, 4);
            EXPECT_EQ(s.v.expansion, 0);
        }
        // Literal kit values: comparing with `dark` alone would still pass if the kit's defaults
        // changed.
        EXPECT_EQ(dark.open.bg_stroke.colour, (Rgba{60, 60, 60, 255}));
        EXPECT_EQ(dark.noninteractive.bg_fill, (Rgba{27, 27, 27, 255}));
        // The foreground strokes are not touched by `theme`, so these two are the kit's as well.
        EXPECT_EQ(w.hovered.fg_stroke.width, 1.5f);
        EXPECT_EQ(w.active.fg_stroke.colour, (Rgba{255, 255, 255, 255}));
    }
}

// A missing family gives a list with one odd entry, not an empty one, so it cannot pass for a
// family that is registered but empty. The list is static because a reference to it is returned.
const std::vector<std::string>& family(zvk_testing::StyleFrames& frames, const std::string& name) {
    static const std::vector<std::string> none{"(no such family)"};
    const auto* list = frames.context().fonts().family(name);
    return list ? *list : none;
}

TEST(StyleTheme, WithoutFontFilesTheFamiliesAreTheProportionalListAndHeadingsStillShowInGold) {
    const zvk_testing::TempDir root;
    // The folder does not exist, so no face loads.
    auto frames = zvk_testing::StyleFrames::start(root.path() / "nothing here", false);
    ASSERT_TRUE(frames);
    EXPECT_EQ(family(*frames, "heading"), family(*frames, ""));
    EXPECT_EQ(family(*frames, "title"), family(*frames, ""));
    // Empty but registered: the kit brings no proportional faces of its own here, and an
    // unregistered family would have given the one-entry list.
    EXPECT_TRUE(family(*frames, "").empty());
    frames->frames([](gui::Context& c) { zvk_style::heading(c, "A heading", 26); });
    const gui::Item* label = frames->log().find("A heading");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text_colour, gold);
}

// Cardo alone: it joins the proportional list and, since `load_fonts` appends that list to the
// other two families, becomes their first face as well.
TEST(StyleTheme, OnlyCardoMakesTheBodyFaceAndHeadsBothFamilies) {
    const zvk_testing::TempDir root;
    const fs::path fonts = root.path() / "remastered" / "fonts";
    fs::create_directories(fonts);
    fs::copy_file(zvk_testing::cardo_regular(), fonts / "Cardo-Regular.ttf");
    auto frames = zvk_testing::StyleFrames::start(root.path(), false);
    ASSERT_TRUE(frames);
    EXPECT_EQ(family(*frames, ""), (std::vector<std::string>{"cardo"}));
    EXPECT_EQ(family(*frames, "heading"), (std::vector<std::string>{"cardo"}));
    EXPECT_EQ(family(*frames, "title"), (std::vector<std::string>{"cardo"}));
    // Filled inside the frame, after the label, because the current font is ImGui state that
    // belongs to a running frame.
    float body_size = 0;
    std::string body_face;
    frames->frames([&](gui::Context& c) {
        gui::label(c, "Body text");
        body_size = ImGui::GetFontSize();
        body_face = ImGui::GetFont()->ConfigData->Name;
        zvk_style::heading(c, "A heading", 26);
    });
    EXPECT_EQ(body_size, 17);
    // The body font is the proportional family's, baked from Cardo.
    EXPECT_EQ(body_face, " 17");
    const gui::Item* label = frames->log().find("A heading");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text_colour, gold);
    // A line of the heading family at the size asked for.
    EXPECT_NEAR(label->rect.height(), 26, 0.5);
}

TEST(StyleTheme, CinzelHeadsItsFamilyBeforeTheBodyFaceAndANonFontIsLeftOut) {
    const zvk_testing::TempDir root;
    const fs::path fonts = root.path() / "remastered" / "fonts";
    fs::create_directories(fonts);
    // DejaVu under the Cinzel-Bold file name: the face name follows the file name looked for, not
    // the font inside.
    fs::copy_file(zvk_testing::dejavu_sans_bold(), fonts / "Cinzel-Bold.ttf");
    fs::copy_file(zvk_testing::cardo_regular(), fonts / "Cardo-Regular.ttf");
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the theme is installed.
    std::ofstream(fonts / "Cinzel-Regular.ttf") << "not a font";
    auto frames = zvk_testing::StyleFrames::start(root.path(), true);
    ASSERT_TRUE(frames);
    EXPECT_EQ(family(*frames, "heading"), (std::vector<std::string>{"cinzel-bold", "cardo"}));
    EXPECT_EQ(family(*frames, "title"), (std::vector<std::string>{"cardo"}));
    EXPECT_EQ(zvk_style::heading_family(), "heading");
    EXPECT_EQ(zvk_style::title_family(), "title");
}

}  // namespace
