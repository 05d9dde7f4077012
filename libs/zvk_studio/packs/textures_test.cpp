/*
 * Runs the Textures tab on shared game data with a few small banks laid over it, whose sizes were
 * chosen for the scaling and proportion rules. Replacements are written into the pack on disk,
 * either before the tab opens or followed by a refresh, since the editor has to scan the pack to
 * see them. The tests then click rows and buttons by their text and compare the drawn labels and
 * image sizes with the files and the listing in the pack.
 */
#include "zvk_studio/packs/textures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "testing/fsh_writer.hpp"
#include "testing/game_data/game_data.hpp"
#include "testing/pack_writer.hpp"
#include "testing/run_command.hpp"
#include "testing/studio_workbench.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/remaster.hpp"
#include "zvk_assets/texture.hpp"
#include "zvk_formats/fsh.hpp"
#include "zvk_packs/authoring.hpp"

namespace zvk_studio::packs {
namespace {
namespace fs = std::filesystem;
using zvk_testing::text_of;

// A bank of one 32-bit picture whose pixels count up from `seed`.
std::vector<std::uint8_t> counting_bank(std::uint16_t width, std::uint16_t height, std::uint8_t seed) {
    std::vector<std::uint8_t> bgra(std::size_t{width} * height * 4);
    // Bytes step by 7 and wrap at 256. Seed 1 gives 1, 8, 15, and the fourth would be 22 but is
    // set to 255 below, as is each pixel's alpha; the next pixel starts at 29. Different seeds
    // keep the banks apart.
    for (std::size_t i = 0; i < bgra.size(); ++i) bgra[i] = static_cast<std::uint8_t>(seed + i * 7);
    for (std::size_t i = 3; i < bgra.size(); i += 4) bgra[i] = 255;
    return zvk_testing::write_fsh(
        {{"img", {zvk_testing::fsh_pixels(zvk_formats::fsh::kDirect32, width, height, {bgra})}}});
}

// The shared game data with a few banks of known sizes laid over it, and a
// pack open on the Textures tab.
struct TexturesTab : zvk_testing::Workbench {
    zvk_testing::TempDir banks;
    std::optional<zvk_assets::vfs::Vfs> vfs;
    fs::path pack;

    void SetUp() override {
        // One bank to shrink, one to magnify, one that fits as it is, and one whose name starts
        // like the third's, for the filter.
        banks.write("wbtex/wide.fsh", counting_bank(512, 64, 1));
        banks.write("wbtex/small.fsh", counting_bank(16, 16, 2));
        banks.write("wbtex/keeper.fsh", counting_bank(256, 128, 3));
        banks.write("wbtex/keeper_gloves.fsh", counting_bank(8, 8, 4));
        const auto& shared = zvk_testing::game_data::shared_folder();
        ASSERT_TRUE(shared) << shared.error();
        auto opened = zvk_assets::vfs::Vfs::open(*shared);
        ASSERT_TRUE(opened) << opened.error().text();
        vfs.emplace(std::move(*opened));
        // Laid over the shared data, so the banks' names and sizes are known whatever that data
        // holds.
        auto added = vfs->add_overlay(banks.path());
        ASSERT_TRUE(added) << added.error().text();
        pack = zvk_testing::write_pack(work / "p", {.id = "test.p"});
    }
    // The list shows only the banks above, whatever else the game data holds.
    void open() {
        start(pack, &*vfs);
        editor->tab = Tab::Textures;
        editor->texture_filter = "wbtex/";
        harness->frame();
    }
    // A PNG of one colour in the pack's textures folder, listed for `name`.
    fs::path replace(const std::string& name, std::uint32_t width, std::uint32_t height, const std::string& png) {
        // Works on the files alone. Called after open(), it needs an editor refresh before the tab
        // knows of the replacement.
        const fs::path path = pack / "textures" / png;
        EXPECT_TRUE(zvk_assets::remaster::save_png(path, width, height,
                                                   std::vector<std::uint8_t>(std::size_t{width} * height * 4, 90)));
        auto added = zvk_packs::authoring::add_texture(pack, name, path);
        EXPECT_TRUE(added) << added.error().text();
        return path;
    }
    // The row's text includes its marker: "* " for a replaced texture, two spaces for the rest.
    // The extra frame draws the newly selected texture.
    void select(const std::string& row) {
        ASSERT_TRUE(harness->click(row)) << row;
        harness->frame();
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (const gui::Item& i : harness->recorder.items)
            if (i.kind == gui::ItemKind::SelectableLabel) out.push_back(i.text);
        return out;
    }
    // The sizes the pictures were drawn at, in drawing order, so the game's comes before the
    // pack's.
    std::vector<gui::Vec2> images() const {
        std::vector<gui::Vec2> out;
        for (const gui::Item& i : harness->recorder.items)
            if (i.kind == gui::ItemKind::Image) out.push_back({i.rect.width(), i.rect.height()});
        return out;
    }
};

TEST_F(TexturesTab, OnlyThePacksListsItsReplacementsAndTheFilterIgnoresCase) {
    replace("wbtex/keeper.fsh", 4, 4, "keeper.png");
    // Listed in capitals with a backslash, yet it has to match the game's wbtex/small.fsh.
    replace("WBTEX\\Small.fsh", 4, 4, "small.png");
    open();
    EXPECT_TRUE(item("2 in the pack"));
    EXPECT_TRUE(item("* wbtex/keeper.fsh"));
    EXPECT_TRUE(item("  wbtex/wide.fsh"));

    // With the filter emptied, the flag alone has to narrow the shared data down to the two
    // replaced textures.
    editor->texture_filter = "";
    ASSERT_TRUE(harness->click("Only the pack's"));
    harness->frame();
    EXPECT_EQ(rows(), (std::vector<std::string>{"* wbtex/keeper.fsh", "* wbtex/small.fsh"}));
    EXPECT_TRUE(item("2 textures"));

    // A name the game lacks counts in the pack but lists nowhere.
    replace("wbtex/gone.fsh", 4, 4, "gone.png");
    editor->refresh();
    harness->frame();
    EXPECT_TRUE(item("3 in the pack"));
    EXPECT_TRUE(item("2 textures"));

    editor->textures_flag = false;
    // Matches two banks, keeper and keeper_gloves, so equal results for both spellings can't come
    // from two empty lists.
    editor->texture_filter = "wbtex/keeper";
    const std::vector<std::size_t> lower = passing_textures(*editor);
    editor->texture_filter = "WBTEX/KEEPER";
    EXPECT_EQ(passing_textures(*editor), lower);
    ASSERT_EQ(lower.size(), 2u);
    EXPECT_EQ(editor->game_textures[lower[0]], "wbtex/keeper.fsh");
    EXPECT_EQ(editor->game_textures[lower[1]], "wbtex/keeper_gloves.fsh");
    harness->frame();
    EXPECT_TRUE(item("2 textures"));
}

TEST_F(TexturesTab, PicturesAreDrawnAt256OverTheLargerSideButAtMostFourTimes) {
    struct Case {
        std::uint32_t w, h;
        gui::Vec2 points;
    };
    // In turn: halved, held at four times instead of sixteen, left as it is, and a narrow strip
    // where the height sets the scale of 256 / 300.
    for (const Case& c : {Case{512, 64, {256, 32}}, Case{16, 16, {64, 64}}, Case{256, 128, {256, 128}},
                          Case{1, 300, {256.0f / 300.0f, 256}}})
        EXPECT_EQ(shown_size(c.w, c.h), c.points) << c.w << " x " << c.h;

    open();
    select("  wbtex/wide.fsh");
    EXPECT_TRUE(item("The game's: 512 x 64"));
    EXPECT_TRUE(item("The pack's: none"));
    // A single image: the pack has no replacement, so its side is just a label.
    EXPECT_EQ(images(), (std::vector<gui::Vec2>{{256, 32}}));
    select("  wbtex/small.fsh");
    // The new size also shows that selecting another row dropped the first picture.
    EXPECT_EQ(images(), (std::vector<gui::Vec2>{{64, 64}}));
}

TEST_F(TexturesTab, AReplacementOfOtherProportionsIsFlaggedInAmber) {
    EXPECT_TRUE(proportions_differ(256, 128, 256, 256));
    // 2.0 against 255 / 128, about 1.992, is a difference of roughly 0.008 and within the 0.01
    // allowed.
    EXPECT_FALSE(proportions_differ(256, 128, 255, 128));
    const fs::path png = replace("wbtex/keeper.fsh", 256, 256, "keeper.png");
    open();
    const std::string warning = "Its proportions differ from the game's: it is drawn fitted inside the original's area.";
    select("* wbtex/keeper.fsh");
    EXPECT_TRUE(item("The game's: 256 x 128"));
    EXPECT_TRUE(item("The pack's: 256 x 256"));
    ASSERT_TRUE(item(warning));
    EXPECT_EQ(item(warning)->text_colour, (gui::Rgba{232, 187, 92, 255}));

    ASSERT_TRUE(zvk_assets::remaster::save_png(png, 255, 128, std::vector<std::uint8_t>(255 * 128 * 4, 9)));
    // Two writes in quick succession can carry the same file time, and the tab reads the PNG again
    // only when its time or path changes. Moving the time on makes the change certain to be
    // noticed.
    fs::last_write_time(png, fs::last_write_time(png) + std::chrono::seconds(2));
    harness->frame();
    EXPECT_TRUE(item("The pack's: 255 x 128"));
    EXPECT_FALSE(item(warning));
}

TEST_F(TexturesTab, ExportWritesTheBanksPictureAndAPaintedPngShowsWithoutAClick) {
    open();
    select("  wbtex/wide.fsh");
    ASSERT_TRUE(item("Export into the pack to paint"));
    EXPECT_EQ(item("Export into the pack to paint")->hover_text,
              "The game's picture as a PNG in the pack, listed in textures.txt");
    ASSERT_TRUE(harness->click("Export into the pack to paint"));
    // The export runs after the click's frame is drawn, so the new buttons and picture need one
    // more.
    harness->frame();

    const fs::path png = pack / "textures" / "wbtex" / "wide.png";
    EXPECT_EQ(editor->status, fmt::format("Exported {}: paint it, it is shown here as it changes.", png.string()));
    auto written = zvk_assets::remaster::load_png_level0(png);
    ASSERT_TRUE(written) << written.error().text();
    auto bank = zvk_assets::texture::load(*vfs, "wbtex/wide.fsh");
    ASSERT_TRUE(bank) << bank.error().text();
    // The PNG read back holds exactly the bank's largest level, so no pixel or channel changed on
    // the way.
    EXPECT_EQ(written->levels.at(0), bank->levels.at(0));
    // The leading line break ties the match to the start of a line, so a longer path ending the
    // same way would not do.
    EXPECT_NE(text_of(pack / "textures" / "textures.txt").find("\nwbtex/wide.png = wbtex/wide.fsh"), std::string::npos)
        << text_of(pack / "textures" / "textures.txt");
    // A second opinion on the file from an outside program, asked for only where it is installed.
    if (zvk_testing::have_program("pngcheck")) {
        const auto checked = zvk_testing::run_command("pngcheck " + zvk_testing::shell_quoted(png.string()));
        EXPECT_EQ(checked.status, 0) << checked.output;
    }
    EXPECT_TRUE(item("* wbtex/wide.fsh"));
    EXPECT_TRUE(item("The pack's: 512 x 64"));
    EXPECT_TRUE(item("Take it out of the pack"));
    EXPECT_FALSE(item("Export into the pack to paint"));

    // Painted over elsewhere: other pixels, another size, a later time.
    ASSERT_TRUE(zvk_assets::remaster::save_png(png, 2, 2, std::vector<std::uint8_t>(16, 5)));
    fs::last_write_time(png, fs::last_write_time(png) + std::chrono::seconds(2));
    // No click in between: one ordinary frame has to pick up the painted file.
    harness->frame();
    EXPECT_TRUE(item("The pack's: 2 x 2"));
    // Without this request an idle window would not redraw, and the change would wait for the next
    // input.
    EXPECT_NE(std::find(harness->repaints.begin(), harness->repaints.end(), std::chrono::milliseconds(500)),
              harness->repaints.end());
}

TEST_F(TexturesTab, ReplaceCopiesAnyPickedFileAndTakeOutKeepsAPngAnotherTextureUses) {
    // Plain text under a PNG's name, to show that replacing copies the file without looking
    // inside.
    const fs::path picked = zvk_testing::write_file(work, "not a png.png", "plain text");
    open();
    select("  wbtex/small.fsh");
    const std::string before = editor->status;
    // The first click is cancelled and the second picks the file, so the status and the folder can
    // be checked in between.
    harness->pickers.answers = {std::nullopt, std::vector<fs::path>{picked}};
    ASSERT_TRUE(harness->click("Replace with a PNG..."));
    harness->frame();
    ASSERT_EQ(harness->pickers.calls.size(), 1u);
    ASSERT_EQ(harness->pickers.calls[0].request.filters.size(), 1u);
    EXPECT_EQ(harness->pickers.calls[0].request.filters[0].name, "PNG");
    EXPECT_EQ(harness->pickers.calls[0].request.filters[0].extensions, std::vector<std::string>{"png"});
    EXPECT_EQ(editor->status, before);
    // The cancelled pick must not have created the textures folder.
    EXPECT_FALSE(fs::exists(pack / "textures"));

    ASSERT_TRUE(harness->click("Replace with a PNG..."));
    harness->frame();
    const fs::path dest = pack / "textures" / "wbtex" / "small.png";
    EXPECT_EQ(editor->status, fmt::format("{} replaces wbtex/small.fsh.", dest.string()));
    EXPECT_EQ(text_of(dest), "plain text");
    EXPECT_TRUE(item("* wbtex/small.fsh"));
    // The row is marked as replaced although the file can't be shown: the mark follows the
    // listing, the picture follows the decoding.
    EXPECT_TRUE(item("The pack's: none"));
    EXPECT_FALSE(item("Replace with a PNG..."));

    // One PNG for two textures: it stays until the last goes.
    ASSERT_TRUE(zvk_packs::authoring::add_texture(pack, "wbtex/keeper.fsh", dest));
    // The line was added behind the editor's back, so it has to scan the pack again.
    editor->refresh();
    harness->frame();
    ASSERT_TRUE(item("Take it out of the pack"));
    EXPECT_EQ(item("Take it out of the pack")->hover_text,
              "Its line goes from textures.txt; the PNG is deleted when no other texture uses it");
    ASSERT_TRUE(harness->click("Take it out of the pack"));
    harness->frame();
    EXPECT_EQ(editor->status, "wbtex/small.fsh is the game's again.");
    // keeper.fsh still uses the PNG, so taking out small.fsh removes just its line.
    EXPECT_TRUE(fs::exists(dest));
    EXPECT_TRUE(item("  wbtex/small.fsh"));
    EXPECT_TRUE(item("Export into the pack to paint"));

    // Now the last texture using the PNG, so this time the file goes with the line.
    select("* wbtex/keeper.fsh");
    ASSERT_TRUE(harness->click("Take it out of the pack"));
    harness->frame();
    EXPECT_EQ(editor->status, "wbtex/keeper.fsh is the game's again.");
    EXPECT_FALSE(fs::exists(dest));
    EXPECT_TRUE(editor->pack_textures.empty());
}

}  // namespace
}  // namespace zvk_studio::packs
