// The theme: its faces from the resources root, and the compact spacing.
#include "zvk_style/theme.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <fstream>

#include "gui/panels.hpp"
#include "testing/font_fixtures.hpp"
#include "testing/gui_harness.hpp"
#include "testing/temp_dir.hpp"

namespace {
namespace fs = std::filesystem;

struct Seen {
    bool heading = false, title = false, body = false;
    ImVec2 spacing{};
};

Seen installed(const fs::path& root, bool compact) {
    Seen seen;
    auto h = zvk_testing::Harness::start(
        [&](gui::Context& context, const std::optional<gui::RenderState>&) -> std::unique_ptr<gui::App> {
            zvk_style::install(context, root, compact);
            seen.heading = context.fonts().has_family("heading");
            seen.title = context.fonts().has_family("title");
            seen.spacing = ImGui::GetStyle().ItemSpacing;
            auto app = std::make_unique<zvk_testing::FunctionApp>();
            app->each_frame = [](gui::Context& c) {
                gui::central_panel(c, {}, [&](gui::Rect) { zvk_style::heading(c, "A heading", 20); });
            };
            return app;
        },
        {320, 200});
    EXPECT_TRUE(h) << h.error();
    if (!h) return seen;
    (*h)->frame();
    (*h)->frame();
    const gui::Item* label = (*h)->recorder.find("A heading");
    EXPECT_NE(label, nullptr);
    if (label) {
        EXPECT_EQ(label->text_colour, (gui::Rgba{212, 166, 74, 255}));
    }
    return seen;
}

TEST(StyleTheme, InstallsWithAndWithoutItsFonts) {
    const zvk_testing::TempDir dir;
    const fs::path fonts = dir.path() / "remastered" / "fonts";
    fs::create_directories(fonts);
    fs::copy_file(zvk_testing::dejavu_sans_bold(), fonts / "Cinzel-Bold.ttf");
    fs::copy_file(zvk_testing::dejavu_sans(), fonts / "Cardo-Regular.ttf");
    // Not a font at all: left out.
    std::ofstream(fonts / "Cinzel-Regular.ttf") << "not a font";

    const Seen compact = installed(dir.path(), true);
    EXPECT_TRUE(compact.heading);
    EXPECT_TRUE(compact.title);
    EXPECT_EQ(compact.spacing.x, 8);
    EXPECT_EQ(compact.spacing.y, 5);

    const Seen roomy = installed(dir.path() / "nothing here", false);
    EXPECT_TRUE(roomy.heading);
    EXPECT_EQ(roomy.spacing.x, 10);
    EXPECT_EQ(roomy.spacing.y, 9);
}

}  // namespace
