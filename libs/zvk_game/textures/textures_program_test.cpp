// The textures command run as a player runs it: the PNGs and the list it
// writes, what it keeps on a second run, and its messages.

#include <sys/wait.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "testing/fpm_writer.hpp"
#include "testing/game_data/shapes.hpp"
#include "testing/game_data/suite.hpp"
#include "testing/run_command.hpp"
#include "zvk_assets/png_decode.hpp"
#include "zvk_assets/texture.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_core/files.hpp"
#include "zvk_game/textures/textures.hpp"

namespace {

namespace fs = std::filesystem;
namespace gd = zvk_testing::game_data;
using zvk_testing::shell_quoted;
using zvk_testing::text_of;

// The braces are plain text here, filled in by header_of. The rest must match the program's own
// header byte for byte, as the tests compare whole files.
const std::string header =
    "# The textures of stadium/{} (`zvk-game textures`): each PNG here is drawn in its texture's place.\n"
    "# Lightmaps (lightmaps/) are drawn over their base as twice the base times the lightmap: mid grey (128)\n"
    "# leaves the base as it is, darker shades it, lighter brightens it.\n";

std::string header_of(const std::string& stadium) {
    std::string h = header;
    h.replace(h.find("{}"), 2, stadium);
    return h;
}

// Runs the built program through the shell and hands back its status and its messages. Relative
// names such as "OUT" are resolved by path(), so the tests and the program mean the same files.
class Textures : public gd::Suite {
protected:
    // On the suite's data, or on `data` when given; standard error kept.
    gd::Outcome run(const Words& words, std::optional<fs::path> data = std::nullopt) const {
        std::string line = game_line(words);
        if (data) {
            // For other data the line is built anew with its own --data, and --no-packs keeps
            // packs out of the result. Quoting each word holds a path with spaces together.
            line = zvk_testing::program_line(ZVK_GAME_PROGRAM, dir.path(), {}) + " --data " +
                   shell_quoted(data->string()) + " --no-packs";
            for (const auto& w : words) line += " " + shell_quoted(w);
        }
        // The redirection is added inside the braces, so it applies to the program itself. The
        // shell needs the space after the opening brace and the semicolon before the closing one.
        return outcome(zvk_testing::run_command("{ " + line + keep_err() + "; }"));
    }
    std::string out_dir() const { return path("OUT").string(); }
};

// Uses EXPECT and not ASSERT, because ASSERT returns without a value and fits only void functions.
// On failure the result is empty, so a comparison with real pixels fails as well.
std::vector<std::uint8_t> pixels_of(const fs::path& png) {
    auto bytes = zvk_core::read_file(png);
    EXPECT_TRUE(bytes) << png;
    if (!bytes) return {};
    auto rgba = zvk_assets::png::decode_rgba(*bytes, std::nullopt, [](std::uint32_t, std::uint32_t) {
        return std::optional<std::string>();
    });
    EXPECT_TRUE(rgba) << png;
    return rgba ? rgba->pixels : std::vector<std::uint8_t>{};
}

// The "lm_" prefix counts in any letter case but needs its underscore, so "lmx" is no lightmap.
// The ".fsh" ending counts in lower case only, so "a.FSH" keeps it and becomes "a.FSH.png".
TEST(PngName, LastPartWithoutFshEndingsLightmapsApart) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"stadium/england/gfx/grass.fsh", "grass.png"},
        {"a/b/LM_Stand.fsh", "lightmaps/LM_Stand.png"},
        {"lm_x", "lightmaps/lm_x.png"},
        {"x.fsh.fsh", "x.png"},
        {"lmx.fsh", "lmx.png"},
        {"a.FSH", "a.FSH.png"},
    };
    for (const auto& [name, png] : cases) EXPECT_EQ(zvk_game::textures::png_name(name), png) << name;
}

TEST_F(Textures, WritesTheStadiumsPicturesAndKeepsPaintedOnes) {
    const gd::Outcome first = run({"textures", "--stadium", "england", "--out", out_dir()});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string list_path = path("OUT/textures.txt").string();
    EXPECT_EQ(first.err, "7 textures of stadium/england/gfx: 7 written, 0 kept as painted; the list is " + list_path +
                             "\n");
    // Sorted by texture name and not by PNG name: "stadium/england" comes before
    // "stadium/hoopnorm", which puts the hoop last.
    const std::string list = header_of("england") +
                             "crowd.png = stadium/england/gfx/crowd.fsh\n"
                             "grass.png = stadium/england/gfx/grass.fsh\n"
                             "pole.png = stadium/england/gfx/pole.fsh\n"
                             "sky.png = stadium/england/gfx/sky.fsh\n"
                             "stand.png = stadium/england/gfx/stand.fsh\n"
                             "water.png = stadium/england/gfx/water.fsh\n"
                             "hoop.png = stadium/hoopnorm/gfx/hoop.fsh\n";
    EXPECT_EQ(text_of(list_path), list);
    std::string pngs;
    // Opens the same data the program read, to compare its PNGs with the textures themselves.
    auto vfs = zvk_assets::vfs::Vfs::open(data_dir->path());
    ASSERT_TRUE(vfs);
    const std::vector<std::pair<std::string, std::string>> pictures = {
        {"crowd", "stadium/england/gfx/crowd.fsh"}, {"grass", "stadium/england/gfx/grass.fsh"},
        {"pole", "stadium/england/gfx/pole.fsh"},   {"sky", "stadium/england/gfx/sky.fsh"},
        {"stand", "stadium/england/gfx/stand.fsh"}, {"water", "stadium/england/gfx/water.fsh"},
        {"hoop", "stadium/hoopnorm/gfx/hoop.fsh"}};
    for (const auto& [name, texture] : pictures) {
        pngs += " " + shell_quoted(path("OUT/" + name + ".png").string());
        // The texture's first level, pixel for pixel.
        const auto image = zvk_assets::texture::load(*vfs, texture);
        ASSERT_TRUE(image) << image.error().text();
        EXPECT_EQ(pixels_of(path("OUT/" + name + ".png")), image->levels[0]) << name;
    }
    // Kept from the first run, to compare with the picture that is written again after the file is
    // deleted.
    const auto sky = pixels_of(path("OUT/sky.png"));
    // pngcheck is an extra opinion on the files; where it is not installed, the test goes on
    // without it.
    if (zvk_testing::have_program("pngcheck")) {
        const auto check = zvk_testing::run_command("pngcheck" + pngs);
        EXPECT_EQ(check.status, 0) << check.output;
    }

    // A painted picture stays; a deleted one comes back.
    dir.write("OUT/grass.png", "painted");
    fs::remove(path("OUT/sky.png"));
    // "painted" is not even a PNG, which shows that a file already there is kept without being
    // read. Of the seven textures only the deleted sky is written, 1 + 6 = 7.
    const gd::Outcome second = run({"textures", "--stadium", "england", "--out", out_dir()});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.err, "7 textures of stadium/england/gfx: 1 written, 6 kept as painted; the list is " + list_path +
                              "\n");
    EXPECT_EQ(text_of(path("OUT/grass.png")), "painted");
    EXPECT_EQ(pixels_of(path("OUT/sky.png")), sky);
    // The list is written afresh on each run and still names the pictures that were kept.
    EXPECT_EQ(text_of(list_path), list);

    // A stadium the data lacks still has the hoop.
    const gd::Outcome nowhere = run({"textures", "--stadium", "nowhere", "--out", path("N").string()});
    // The three stadium models do not exist and are passed over; the hoop's single texture is
    // enough for the run to succeed.
    ASSERT_EQ(nowhere.status, 0) << nowhere.err;
    EXPECT_EQ(nowhere.err, "1 textures of stadium/nowhere/gfx: 1 written, 0 kept as painted; the list is " +
                               path("N/textures.txt").string() + "\n");
    EXPECT_EQ(text_of(path("N/textures.txt")), header_of("nowhere") + "hoop.png = stadium/hoopnorm/gfx/hoop.fsh\n");
}

// Data of the test's own: a lightmap, a bank that does not read, and two
// textures of one PNG name.
TEST_F(Textures, LightmapsBrokenBanksAndTakenNames) {
    // The two colours differ in all four bytes, alpha included, so a first pixel tells which bank
    // a picture came from.
    const std::array<std::uint8_t, 4> dark{20, 40, 20, 200}, light{200, 210, 220, 255};
    // One quad for each material: a lightmap, a name the hoop uses as well, and a bank that will
    // not read.
    dir.write("data/stadium/own/gfx/stadium.fpm",
              zvk_testing::fpm::write(gd::model_of({"LM_Shade", "x", "broken"},
                                                   {gd::quad(2, 0, 1, 1, 0), gd::quad(1, 0, 1, 1, 1),
                                                    gd::quad(0, 0, 1, 1, 2)})));
    dir.write("data/stadium/own/gfx/LM_Shade.fsh", gd::check_bank("lmsh", dark, light));
    dir.write("data/stadium/own/gfx/x.fsh", gd::check_bank("xown", light, dark));
    auto broken = gd::check_bank("brk", dark, light);
    // Cut to half its length, the bank is still found by name but fails when its picture is
    // loaded.
    broken.resize(broken.size() / 2);
    dir.write("data/stadium/own/gfx/broken.fsh", broken);
    // The hoop's material is also called "x" but has its own bank beside it, so two different
    // textures want x.png.
    dir.write("data/stadium/hoopnorm/gfx/singlehoop.fpm",
              zvk_testing::fpm::write(gd::model_of({"x"}, {gd::quad(2, 0, 1, 1, 0)})));
    dir.write("data/stadium/hoopnorm/gfx/x.fsh", gd::check_bank("xhoo", dark, dark));

    const gd::Outcome o = run({"textures", "--stadium", "own", "--out", out_dir()}, path("data"));
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string list_path = path("OUT/textures.txt").string();
    // Names go in byte order: the hoop's x, then LM_Shade, broken and the stadium's x, as capitals
    // sort before small letters. The first two succeed silently, so the message about broken.fsh
    // opens the output.
    const std::size_t broken_line = o.err.find("stadium/own/gfx/broken.fsh: ");
    EXPECT_EQ(broken_line, 0u) << o.err;
    // The leading line break ties the message to the start of a line, leaving the reader's own
    // error text before it open. Four textures were found: two written, one unreadable and one
    // without a free name.
    EXPECT_NE(o.err.find("\nstadium/own/gfx/x.fsh: its PNG name x.png is taken by stadium/hoopnorm/gfx/x.fsh\n"
                         "4 textures of stadium/own/gfx: 2 written, 0 kept as painted; the list is " +
                         list_path + "\n"),
              std::string::npos)
        << o.err;
    // The two textures without a picture of their own are missing from the list.
    EXPECT_EQ(text_of(list_path), header_of("own") +
                                      "x.png = stadium/hoopnorm/gfx/x.fsh\n"
                                      "lightmaps/LM_Shade.png = stadium/own/gfx/LM_Shade.fsh\n");
    // Alpha below 255 is kept; the hoop's picture is the one under x.png.
    const auto lightmap = pixels_of(path("OUT/lightmaps/LM_Shade.png"));
    // 8 by 8 pixels of four bytes, 256 in all.
    ASSERT_EQ(lightmap.size(), 8u * 8 * 4);
    EXPECT_EQ(std::vector<std::uint8_t>(lightmap.begin(), lightmap.begin() + 4), (std::vector<std::uint8_t>{20, 40, 20, 200}));
    const auto x = pixels_of(path("OUT/x.png"));
    ASSERT_EQ(x.size(), 8u * 8 * 4);
    // The hoop's bank is dark throughout, while the stadium's x would have begun with 200, 210,
    // 220, 255.
    EXPECT_EQ(std::vector<std::uint8_t>(x.begin(), x.begin() + 4), (std::vector<std::uint8_t>{20, 40, 20, 200}));
    // A texture that fails to load leaves no file behind.
    EXPECT_FALSE(fs::exists(path("OUT/broken.png")));

    // No texture at all.
    const gd::Outcome none = run({"textures", "--out", out_dir()}, path("data/stadium/own"));
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "zvk-game: stadium/england/gfx: no stadium models\n");
}

}  // namespace
