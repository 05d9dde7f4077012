/*
 * Tests texture replacement lists, PNG loading, mip chains and PNG saving. The list tests write
 * small text files into a temporary folder, read them through Remastered and compare the lookups,
 * the order of the PNG paths and the full error texts. The PNG tests build pictures or raw chunks
 * with the testing writer and compare decoded RGBA bytes, while the mip tests feed pixel arrays
 * straight to the chain and work the expected rounding out by hand. Error wording and path
 * spelling are part of what is checked, so a reworded message or a normalised path fails here.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "testing/png_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/remaster.hpp"

namespace zvk_assets::remaster {
namespace {

namespace fs = std::filesystem;
using zvk_testing::PngPicture;
using zvk_testing::TempDir;

std::string str(const fs::path& p) { return p.string(); }

// Texture names are matched after folding case, turning backslashes into slashes and dropping "./"
// and doubled slashes, both in the list and in the name looked up.
TEST(RemasterList, MapsNormalisedNamesToPngsBesideTheList) {
    TempDir dir;
    // Mixes CRLF and LF ends, tabs, a comment after a mapping and a last line without a newline;
    // none of them may end up in a name.
    const fs::path list = dir.write("pack/textures/textures.txt",
                                    "# replacements\r\n"
                                    "wood.png = root/Tex/Wood.fsh root\\tex\\bark.fsh\r\n"
                                    "\n"
                                    "   sky/sky.png\t=\t./ROOT//sky.fsh   # the sky\n"
                                    "wood.png = root/tex/leaf.fsh");
    const auto r = Remastered::read(list);
    ASSERT_TRUE(r.has_value()) << r.error().text();
    const fs::path base = dir.path() / "pack/textures";
    EXPECT_EQ(r->png("root/tex/wood.fsh"), base / "wood.png");
    EXPECT_EQ(r->png("ROOT\\TEX\\BARK.FSH"), base / "wood.png");
    EXPECT_EQ(r->png("root/sky.fsh"), base / "sky/sky.png");
    EXPECT_EQ(r->png("root/tex/leaf.fsh"), base / "wood.png");
    EXPECT_EQ(r->png("root/tex/other.fsh"), std::nullopt);
    // Five names stand in the text's three mappings' place only as four textures, since each name
    // counts once; wood.png heads two lines yet is listed once, where it was first met.
    EXPECT_EQ(r->textures().size(), 4u);
    EXPECT_EQ(r->pngs(), (std::vector<fs::path>{base / "wood.png", base / "sky/sky.png"}));
}

// A list's own mappings come first, then its includes in order, each followed by its own includes
// before the next one starts: a, b, c, d here, although the include of more.txt stands above
// a.png. PNG names are taken from the folder of the list that holds them, hence deeper/c.png.
TEST(RemasterList, IncludedListsAreReadAfterTheWholeList) {
    TempDir dir;
    dir.write("t/more.txt", "b.png = b.fsh\ninclude deeper/most.txt\n");
    dir.write("t/deeper/most.txt", "c.png = c.fsh\n");
    dir.write("t/other.txt", "d.png = d.fsh\n");
    const fs::path list = dir.write("t/textures.txt", "include more.txt # more\na.png = a.fsh\ninclude other.txt\n");
    const auto r = Remastered::read(list);
    ASSERT_TRUE(r.has_value()) << r.error().text();
    const fs::path t = dir.path() / "t";
    EXPECT_EQ(r->pngs(), (std::vector<fs::path>{t / "a.png", t / "b.png", t / "deeper/c.png", t / "d.png"}));
    EXPECT_EQ(r->png("c.fsh"), t / "deeper/c.png");
}

TEST(RemasterList, IncludesStopAtDepthEight) {
    TempDir dir;
    // Lists 0 .. 8 read; a ninth include is one too deep.
    for (int depth = 0; depth < 9; ++depth) {
        // l0 is at depth 0 and l8 at depth 8, so the include in l8 asks for depth 9.
        dir.write(fmt::format("l{}.txt", depth), fmt::format("p{}.png = n{}\ninclude l{}.txt\n", depth, depth, depth + 1));
    }
    // The list exists, so the error can only come from its depth and not from a missing file. The
    // message names the list that was refused, not the one including it.
    dir.write("l9.txt", "p9.png = n9\n");
    const auto deep = Remastered::read(dir.path() / "l0.txt");
    ASSERT_FALSE(deep.has_value());
    EXPECT_EQ(deep.error().text(), str(dir.path() / "l9.txt") + ": lists included too deep");

    // Without its include, l8 ends the chain at the deepest level allowed, and l0 to l8 give one
    // texture each: nine.
    dir.write("l8.txt", "p8.png = n8\n");
    const auto fits = Remastered::read(dir.path() / "l0.txt");
    ASSERT_TRUE(fits.has_value()) << fits.error().text();
    EXPECT_EQ(fits->textures().size(), 9u);

    // Skipping lists already read must not hide a loop: a list that includes itself still has to
    // end in the depth error.
    const fs::path self = dir.write("self.txt", "include self.txt\n");
    const auto looped = Remastered::read(self);
    ASSERT_FALSE(looped.has_value());
    EXPECT_EQ(looped.error().text(), str(self) + ": lists included too deep");
}

TEST(RemasterList, AListMetAgainIsNotReadAgain) {
    TempDir dir;
    // Nine lists, each naming one texture and including the next ten times:
    // read once each, not 10^8 times (and the repeats' names are no clash).
    for (int k = 0; k < 9; ++k) {
        std::string text = fmt::format("p{}.png = n{}\n", k, k);
        // The last list, k = 8, includes nothing, so the chain stays within the depth limit and
        // only the number of repeats is under test.
        for (int i = 0; k < 8 && i < 10; ++i) text += fmt::format("include l{}.txt\n", k + 1);
        dir.write(fmt::format("named/l{}.txt", k), text);
    }
    const auto named = Remastered::read(dir.path() / "named/l0.txt");
    ASSERT_TRUE(named.has_value()) << named.error().text();
    EXPECT_EQ(named->textures().size(), 9u);

    // Includes only: before lists were remembered this took minutes.
    for (int k = 0; k < 9; ++k) {
        std::string text;
        // The counter is padded to 100 characters inside a comment, which makes every include line
        // long and no two lines of a list alike.
        for (int i = 0; i < 10; ++i) text += k < 8 ? fmt::format("include l{}.txt # {:>100}\n", k + 1, i) : "";
        dir.write(fmt::format("bare/l{}.txt", k), text);
    }
    const auto bare = Remastered::read(dir.path() / "bare/l0.txt");
    ASSERT_TRUE(bare.has_value()) << bare.error().text();

    // Two ways to one list: through "sub/../" and through a folder link.
    dir.write("both/shared.txt", "s.png = shared.fsh\n");
    dir.write("both/sub/x.txt", "include ../shared.txt\n");
    // The link points at the folder that holds it, so link/shared.txt and shared.txt are one file
    // under two spellings. Were it read twice, shared.fsh would be reported as replaced already.
    fs::create_directory_symlink(dir.path() / "both", dir.path() / "both/link");
    const fs::path top = dir.write("both/top.txt", "include sub/x.txt\ninclude sub/../shared.txt\ninclude link/shared.txt\n");
    const auto both = Remastered::read(top);
    ASSERT_TRUE(both.has_value()) << both.error().text();
    // The PNG path keeps the spelling by which the list was first reached, through sub/x.txt and
    // its "../", and is not shortened to both/s.png.
    EXPECT_EQ(both->png("shared.fsh"), dir.path() / "both/sub/../s.png");
}

TEST(RemasterList, IncludesStayInTheFirstListsFolderAndReadOnlyFiles) {
    TempDir dir;
    const fs::path root = dir.path() / "pack/textures";
    // Going up is fine as long as the result stays in the first list's folder: from sub/,
    // "../other.txt" lands in textures/ itself.
    dir.write("pack/textures/sub/ok.txt", "include ../other.txt\n");
    dir.write("pack/textures/other.txt", "o.png = o.fsh\n");
    // This list exists and is well formed, so the refusals below come from where it lies and not
    // from a failure to read it.
    dir.write("pack/pack.txt", "p.png = p.fsh\n");
    const fs::path ok = dir.write("pack/textures/textures.txt", "include sub/ok.txt\ninclude sub/../other.txt\n");
    const auto fine = Remastered::read(ok);
    ASSERT_TRUE(fine.has_value()) << fine.error().text();
    EXPECT_EQ(fine->png("o.fsh"), root / "sub/../o.png");

    struct Case {
        const char* list;
        const char* text;
        std::string message;
    };
    const std::string leaves = " leaves the folder " + str(root);
    // The first row shows that blank lines count and that absolute paths are held to the same
    // folder. The third starts inside and leaves only once its ".." steps are worked out. The last
    // is judged by the first list's folder, though the include stands in a list one level down.
    const Case cases[] = {
        {"textures.txt", "a.png = a.fsh\n\ninclude /dev/zero\n", "line 3: include /dev/zero" + leaves},
        {"textures.txt", "include ../pack.txt\n", "line 1: include ../pack.txt" + leaves},
        {"textures.txt", "include sub/../../pack.txt\n", "line 1: include sub/../../pack.txt" + leaves},
        {"sub/deep.txt", "include ../../pack.txt # one step too far\n", "line 1: include ../../pack.txt" + leaves},
    };
    for (const Case& c : cases) {
        // Reading begins at textures.txt in every case, so a case kept in another list needs an
        // include leading there. The error then names that list and its own line number.
        if (std::string_view(c.list) != "textures.txt") dir.write("pack/textures/textures.txt", "include sub/deep.txt\n");
        const fs::path list = dir.write(fmt::format("pack/textures/{}", c.list), c.text);
        const auto r = Remastered::read(root / "textures.txt");
        ASSERT_FALSE(r.has_value()) << c.text;
        EXPECT_EQ(r.error().text(), str(list) + ": " + c.message);
    }

    // Inside the folder, only a regular file of at most 16 MiB is read.
    fs::create_symlink("/dev/zero", root / "zero");
    // Opening a pipe for reading normally waits for a writer, and there is none, so a reader that
    // opens it in the plain way before checking its kind would hang here.
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
    {
        // Created empty because resize_file needs an existing file; growing it avoids writing 16
        // MiB by hand.
        std::ofstream big(root / "big.txt");
    }
    // 16 << 20 is 16777216, the largest size accepted, so this is one byte too many.
    fs::resize_file(root / "big.txt", (16 << 20) + 1);
    const std::pair<const char*, const char*> unread[] = {
        {"zero", "not a regular file"}, {"pipe", "not a regular file"}, {"big.txt", "larger than 16777216 bytes"}};
    for (const auto& [name, message] : unread) {
        const fs::path first = dir.write("pack/textures/textures.txt", fmt::format("include {}\n", name));
        const auto r = Remastered::read(first);
        ASSERT_FALSE(r.has_value()) << name;
        EXPECT_EQ(r.error().text(), str(root / name) + ": " + message);
    }
}

// In a pack, a list may include any list of its pack, beside it or above
// it; the pack's folder is the fence.
TEST(RemasterList, APacksListsIncludeEachOtherWithinThePack) {
    TempDir dir;
    const fs::path pack = dir.path() / "pack";
    // The test before has no pack.ron and refuses a step up into pack/. With this file present the
    // fence moves out from textures/ to pack/, and "../extra/more.txt" is allowed.
    dir.write("pack/pack.ron", "Pack(id: \"a.b\")\n");
    dir.write("pack/extra/more.txt", "m.png = m.fsh\n");
    dir.write("outside.txt", "x.png = x.fsh\n");
    const fs::path list = dir.write("pack/textures/textures.txt", "t.png = t.fsh\ninclude ../extra/more.txt\n");
    const auto both = Remastered::read(list);
    ASSERT_TRUE(both.has_value()) << both.error().text();
    EXPECT_EQ(both->png("t.fsh"), pack / "textures/t.png");
    EXPECT_EQ(both->png("m.fsh"), pack / "textures/../extra/m.png");

    const std::string leaves = " leaves the folder " + str(pack);
    // Tries the same existing file by a relative and by an absolute path, then an absolute path
    // elsewhere. Both spellings must be refused, and the message repeats the path as the list
    // wrote it.
    for (const auto& [text, message] : std::initializer_list<std::pair<std::string, std::string>>{
             {"include ../../outside.txt\n", "line 1: include ../../outside.txt" + leaves},
             {"include " + str(dir.path() / "outside.txt") + "\n",
              "line 1: include " + str(dir.path() / "outside.txt") + leaves},
             {"include /etc/x.txt\n", "line 1: include /etc/x.txt" + leaves}}) {
        dir.write("pack/textures/textures.txt", text);
        const auto r = Remastered::read(list);
        ASSERT_FALSE(r.has_value()) << text;
        EXPECT_EQ(r.error().text(), str(list) + ": " + message);
    }
}

// A list named without a folder keeps its names bare: "wood.png", not
// "./wood.png".
TEST(RemasterList, ABareNamesFolderIsTheEmptyOne) {
    TempDir dir;
    dir.write("textures.txt", "wood.png = wood.fsh\ninclude more.txt\n");
    dir.write("more.txt", "oak.png = oak.fsh\n");
    const fs::path was = fs::current_path();
    // The working folder belongs to the whole process. It is put back before the first ASSERT,
    // because a failing ASSERT returns at once and would leave later tests running in this folder.
    fs::current_path(dir.path());
    const auto r = Remastered::read("textures.txt");
    fs::current_path(was);
    ASSERT_TRUE(r.has_value()) << r.error().text();
    EXPECT_EQ(r->png("wood.fsh"), fs::path("wood.png"));
    EXPECT_EQ(r->png("oak.fsh"), fs::path("oak.png"));
}

TEST(RemasterList, ReportsTheFirstProblemWithItsLine) {
    struct Case {
        const char* text;
        std::string message;
    };
    TempDir dir;
    const std::string png3 = str(dir.path() / "three.png");
    // Comments are cut off before a line is judged, so "a.png =   # nothing" has no textures. A
    // lone "include" without a path is treated as a mapping that lacks its `=`. Repeats are found
    // by normalised name but reported as written, Root/X.fsh against root/x.fsh, and count even
    // when the same PNG claims the name twice on one line. Invalid UTF-8 fails the text as a
    // whole, so that message has no line number.
    const Case cases[] = {
        {"a.png = a.fsh\njust words\n", "line 2: no `=`"},
        {"a.png =   # nothing\n", "line 1: no textures after `=`"},
        {"include\n", "line 1: no `=`"},
        {"\n\nthree.png = root/x.fsh\n\n\n\nseven.png = y.fsh Root/X.fsh\n",
         "line 7: Root/X.fsh is replaced by " + png3 + " already"},
        {"a.png = a.fsh a.fsh\n", "line 1: a.fsh is replaced by " + str(dir.path() / "a.png") + " already"},
        {"a.png = a\xff.fsh\n", "stream did not contain valid UTF-8"},
    };
    for (const Case& c : cases) {
        const fs::path list = dir.write("list.txt", c.text);
        const auto r = Remastered::read(list);
        ASSERT_FALSE(r.has_value()) << c.text;
        EXPECT_EQ(r.error().text(), str(list) + ": " + c.message);
    }

    // A name mapped by the including list is a repeat in the included one.
    dir.write("inner.txt", "b.png = shared.fsh\n");
    const fs::path outer = dir.write("outer.txt", "include inner.txt\na.png = shared.fsh\n");
    const auto r = Remastered::read(outer);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text(),
              str(dir.path() / "inner.txt") + ": line 1: shared.fsh is replaced by " + str(dir.path() / "a.png") +
                  " already");

    const auto missing = Remastered::read(dir.path() / "none.txt");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().text(), str(dir.path() / "none.txt") + ": No such file or directory");
}

// Between layers a repeated texture is no error, unlike within one list and its includes: the
// later layer takes it over. Names the later layer leaves alone keep their PNG, so low/a.png stays
// in use for low.fsh, and the PNGs come out layer by layer.
TEST(RemasterList, LaterLayersWin) {
    TempDir dir;
    const fs::path low = dir.write("low/textures.txt", "a.png = shared.fsh low.fsh\nb.png = b.fsh\n");
    const fs::path high = dir.write("high/textures.txt", "a.png = shared.fsh\n");
    const std::vector<fs::path> paths = {low, high};
    const auto r = Remastered::read_layers(paths);
    ASSERT_TRUE(r.has_value()) << r.error().text();
    EXPECT_EQ(r->png("shared.fsh"), dir.path() / "high/a.png");
    EXPECT_EQ(r->png("low.fsh"), dir.path() / "low/a.png");
    EXPECT_EQ(r->pngs(), (std::vector<fs::path>{dir.path() / "low/a.png", dir.path() / "low/b.png",
                                                dir.path() / "high/a.png"}));

    // Two of the three lists are bad, the last for lacking an `=`. The error must be that of the
    // first bad one in layer order.
    const std::vector<fs::path> broken = {low, dir.path() / "gone.txt", dir.write("bad.txt", "x\n")};
    const auto failed = Remastered::read_layers(broken);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().text(), str(dir.path() / "gone.txt") + ": No such file or directory");
}

// Reading a list succeeds even when its PNGs or textures don't exist; problems() is what looks for
// them.
TEST(RemasterList, ProblemsNameMissingPngsThenMissingTextures) {
    TempDir dir;
    dir.write("data/root/tex/wood.fsh", "x");
    dir.write("pack/present.png", "x");
    // The orders differ on purpose. Missing PNGs follow the list, zz before aa, while missing
    // textures are sorted by normalised name, alpha before zeta. "WOOD.fsh2" differs from an
    // existing texture by one character at its end and must not match it.
    const fs::path list = dir.write("pack/textures.txt",
                                    "zz.png = root/tex/wood.fsh root/zeta.fsh\n"
                                    "present.png = Root/Alpha.fsh\n"
                                    "aa.png = root/tex/WOOD.fsh2\n");
    auto vfs = vfs::Vfs::open(dir.path() / "data");
    ASSERT_TRUE(vfs.has_value());
    const auto r = Remastered::read(list);
    ASSERT_TRUE(r.has_value()) << r.error().text();
    const fs::path p = dir.path() / "pack";
    EXPECT_EQ(r->problems(*vfs), (std::vector<std::string>{
                                     str(p / "zz.png") + ": no such PNG",
                                     str(p / "aa.png") + ": no such PNG",
                                     "root/alpha.fsh: no such texture on the disc",
                                     "root/tex/wood.fsh2: no such texture on the disc",
                                     "root/zeta.fsh: no such texture on the disc",
                                 }));
}

std::vector<std::uint8_t> pixel(int r, int g, int b, int a) {
    return {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), std::uint8_t(a)};
}

// Joins pixels in row order, left to right and then top to bottom, as the decoder and mip_chain
// lay them out.
std::vector<std::uint8_t> concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(RemasterPng, DecodesEveryKindToRgba) {
    struct Case {
        const char* what;
        PngPicture picture;
        std::vector<std::uint8_t> rgba;
    };
    // A picture gives width, height, PNG colour type, bit depth, samples, palette, transparency
    // and whether it is interlaced. 16-bit samples keep their high byte without rounding: 0x00ff
    // becomes 0x00 and 0x7fff becomes 0x7f. Palette entries beyond the transparency table are
    // opaque, so the third colour gets 255. 2-bit grey is stretched to the full range, 3 * 85 =
    // 255. A grey equal to the transparent key, 6, gets alpha 0.
    const Case cases[] = {
        {"16-bit RGB", {2, 1, 2, 16, {0x1234, 0xabcd, 0xff00, 0x00ff, 0x8080, 0x7fff}, {}, {}},
         concat({pixel(0x12, 0xab, 0xff, 255), pixel(0x00, 0x80, 0x7f, 255)})},
        {"4-bit palette with transparency",
         {3, 1, 3, 4, {0, 1, 2}, {{{10, 20, 30}}, {{40, 50, 60}}, {{70, 80, 90}}}, {0, 128}},
         concat({pixel(10, 20, 30, 0), pixel(40, 50, 60, 128), pixel(70, 80, 90, 255)})},
        {"grey with alpha", {2, 1, 4, 8, {7, 200, 99, 0}, {}, {}}, concat({pixel(7, 7, 7, 200), pixel(99, 99, 99, 0)})},
        {"2-bit grey", {4, 1, 0, 2, {0, 1, 2, 3}, {}, {}},
         concat({pixel(0, 0, 0, 255), pixel(85, 85, 85, 255), pixel(170, 170, 170, 255), pixel(255, 255, 255, 255)})},
        {"grey with a transparent key", {2, 1, 0, 8, {5, 6}, {}, {6}}, concat({pixel(5, 5, 5, 255), pixel(6, 6, 6, 0)})},
        {"interlaced RGBA", {3, 1, 6, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {}, {}, true},
         concat({pixel(1, 2, 3, 4), pixel(5, 6, 7, 8), pixel(9, 10, 11, 12)})},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const fs::path path = dir.write("p.png", zvk_testing::write_png(c.picture));
        const auto t = load_png(path);
        ASSERT_TRUE(t.has_value()) << c.what << ": " << t.error().text();
        EXPECT_EQ(t->width, c.picture.width) << c.what;
        EXPECT_EQ(t->height, c.picture.height) << c.what;
        EXPECT_EQ(t->name, str(path));
        ASSERT_FALSE(t->levels.empty());
        EXPECT_EQ(t->levels[0], c.rgba) << c.what;
    }
}

// Each side is halved rounding down and stops at 1: 5 x 3, 2 x 1, 1 x 1.
TEST(RemasterPng, FiveByThreeGivesThreeLevels) {
    PngPicture p{5, 3, 6, 8, std::vector<std::uint16_t>(5 * 3 * 4, 200), {}, {}};
    TempDir dir;
    const auto t = load_png(dir.write("p.png", zvk_testing::write_png(p)));
    ASSERT_TRUE(t.has_value()) << t.error().text();
    ASSERT_EQ(t->levels.size(), 3u);
    EXPECT_EQ(t->levels[0].size(), 5u * 3 * 4);
    EXPECT_EQ(t->levels[1].size(), 2u * 1 * 4);
    EXPECT_EQ(t->levels[2].size(), 1u * 1 * 4);
}

TEST(RemasterPng, LevelZeroAloneIsTheFullLoadsFirstLevel) {
    PngPicture p{6, 5, 6, 8, {}, {}, {}};
    // 37 is odd, so i * 37 % 256 doesn't repeat within 256 steps. All 120 samples differ, and a
    // shifted row or swapped channel would show.
    for (std::uint16_t i = 0; i < 6 * 5 * 4; ++i) p.samples.push_back(static_cast<std::uint16_t>(i * 37 % 256));
    TempDir dir;
    const fs::path path = dir.write("p.png", zvk_testing::write_png(p));
    const auto full = load_png(path);
    const auto first = load_png_level0(path);
    ASSERT_TRUE(full.has_value()) << full.error().text();
    ASSERT_TRUE(first.has_value()) << first.error().text();
    EXPECT_EQ(first->name, full->name);
    EXPECT_EQ(first->width, 6u);
    EXPECT_EQ(first->height, 5u);
    ASSERT_EQ(first->levels.size(), 1u);
    EXPECT_EQ(first->levels[0], full->levels[0]);
    EXPECT_EQ(mip_level_count(6, 5), full->levels.size());

    // Both loaders must also fail alike, down to the text of the message.
    const auto missing = load_png_level0(dir.path() / "none.png");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().text(), load_png(dir.path() / "none.png").error().text());
}

TEST(MipChain, LevelCountIsTheChainsLength) {
    // The longer side sets the length, as the shorter one waits at 1: 1 x 1024 has 11 levels and
    // 255 x 256 has 9. The odd and narrow sizes would catch a count taken from the width or the
    // shorter side alone.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1}, {2, 1}, {5, 3}, {255, 256}, {256, 256},
                                                             {1, 1024}, {4096, 3}};
    for (const auto& [w, h] : sizes) {
        const std::size_t pixels = std::size_t{w} * h;
        EXPECT_EQ(mip_level_count(w, h), mip_chain(w, h, std::vector<std::uint8_t>(pixels * 4)).size())
            << w << " x " << h;
    }
    // 256, 128, 64, 32, 16, 8, 4, 2, 1. A fixed number, since the loop above would pass if both
    // functions were wrong in the same way.
    EXPECT_EQ(mip_level_count(256, 256), 9u);
}

TEST(RemasterPng, HugeDeclaredSizeIsRefusedBeforeDecoding) {
    // Builds the 13 bytes of an IHDR chunk: width and height with the high byte first, then bit
    // depth 8, the colour type, and zeros for compression, filter and no interlacing.
    auto ihdr = [](std::uint32_t side, std::uint8_t color_type) {
        std::vector<std::uint8_t> d;
        for (int i = 0; i < 2; ++i) {
            for (int shift = 24; shift >= 0; shift -= 8) d.push_back(std::uint8_t(side >> shift));
        }
        d.insert(d.end(), {8, color_type, 0, 0, 0});
        return d;
    };
    // Image data that is not even zlib: decoding it at all would fail otherwise.
    const std::vector<std::uint8_t> junk(32, 0x55);
    // What counts is the RGBA picture, not the file's rows: 8192 x 8192 grey
    // rows fit in 64 MiB, their RGBA picture does not.
    struct Case {
        std::uint32_t side;
        std::uint8_t color_type;
        const char* needs;
    };
    // Needs are side * side * 4 whatever the colour type. 8192 * 8192 is 67108864 grey bytes,
    // exactly the limit, but four times that as RGBA. 4097 is the first square side over it: 4097
    // * 4097 * 4 = 67141636.
    const Case cases[] = {
        {10000, 6, "400000000"},
        {8192, 0, "268435456"},
        {4097, 6, "67141636"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const fs::path huge = dir.write("huge.png", zvk_testing::png_from_chunks({{"IHDR", ihdr(c.side, c.color_type)}, {"IDAT", junk}, {"IEND", {}}}));
        const auto refused = load_png(huge);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().text(), fmt::format("{}: {} x {} pixels need {} bytes, more than the decoding limit of 67108864",
                                                      str(huge), c.side, c.side, c.needs));
    }

    // 4096 * 4096 * 4 is exactly 67108864, which is still allowed. The load must get past the size
    // check and fail on the junk data instead, hence no "limit" in the message.
    for (std::uint32_t side : {4u, 4096u}) {
        const fs::path small = dir.write("small.png", zvk_testing::png_from_chunks({{"IHDR", ihdr(side, 6)}, {"IDAT", junk}, {"IEND", {}}}));
        const auto broken = load_png(small);
        ASSERT_FALSE(broken.has_value());
        EXPECT_EQ(broken.error().text().rfind(str(small) + ": ", 0), 0u);
        EXPECT_EQ(broken.error().text().find("limit"), std::string::npos) << broken.error().text();
    }
}

TEST(RemasterPng, DamagedFilesGiveErrors) {
    TempDir dir;
    const auto good = zvk_testing::write_png({4, 4, 2, 8, std::vector<std::uint16_t>(48, 9), {}, {}});
    // Cuts at nothing at all, inside the 8-byte signature, inside the IHDR data, shortly after
    // IHDR ends at byte 33, and 13 bytes from the end, which removes the 12-byte IEND and the last
    // byte of the chunk before it.
    for (std::size_t cut : {std::size_t{0}, std::size_t{7}, std::size_t{20}, std::size_t{40}, good.size() - 13}) {
        const fs::path path = dir.write("cut.png", std::span(good).first(cut));
        const auto t = load_png(path);
        ASSERT_FALSE(t.has_value()) << cut;
        EXPECT_EQ(t.error().text().rfind(str(path) + ": ", 0), 0u) << t.error().text();
    }
    // Any one byte changed: a texture of the declared size or an error, never a crash.
    for (std::size_t at = 0; at < good.size(); ++at) {
        // Flips the lowest bit, the highest bit and all bits of the byte in turn.
        for (std::uint8_t change : {std::uint8_t{0x01}, std::uint8_t{0x80}, std::uint8_t{0xff}}) {
            auto bytes = good;
            bytes[at] ^= change;
            const auto t = load_png(dir.write("changed.png", bytes));
            if (t) {
                // Compared with the loaded size and not with 4 x 4, because the changed byte may
                // lie in the declared width or height.
                EXPECT_EQ(t->levels[0].size(), std::size_t{t->width} * t->height * 4) << at;
            }
        }
    }

    const auto missing = load_png(dir.path() / "none.png");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().text(), str(dir.path() / "none.png") + ": No such file or directory");

    // A list may name any path as a PNG; a device is never read.
    const auto device = load_png("/dev/zero");
    ASSERT_FALSE(device.has_value());
    EXPECT_EQ(device.error().text(), "/dev/zero: not a regular file");
}

TEST(MipChain, TransparentPixelsLendNoColour) {
    // One opaque red pixel among three fully transparent green ones.
    const auto red = mip_chain(2, 2, concat({pixel(255, 0, 0, 255), pixel(0, 255, 0, 0), pixel(0, 255, 0, 0),
                                             pixel(0, 255, 0, 0)}));
    ASSERT_EQ(red.size(), 2u);
    // Only the red pixel has weight, so its colour stays at 255 instead of being averaged with
    // green. Alpha is the plain rounded mean: (255 + 2) / 4 = 64.
    EXPECT_EQ(red[1], pixel(255, 0, 0, 64));

    // All transparent: the plain rounded average.
    const auto clear = mip_chain(2, 2, concat({pixel(10, 0, 0, 0), pixel(11, 0, 0, 0), pixel(0, 3, 0, 0),
                                               pixel(0, 0, 200, 0)}));
    EXPECT_EQ(clear[1], pixel(5, 1, 50, 0));

    // Odd widths repeat the last column: 3 x 1 -> 1 x 1 from columns 0 and 1,
    // row 0 twice. Weighted: (100*255*2 + 200*51*2 + A/2) / A with A = 612.
    const auto odd = mip_chain(3, 1, concat({pixel(100, 0, 0, 255), pixel(200, 0, 0, 51), pixel(9, 9, 9, 9)}));
    ASSERT_EQ(odd.size(), 2u);
    // Red is 71706 / 612 = 117 and alpha 614 / 4 = 153. The third pixel has green and blue of 9,
    // so reading it would show as well.
    EXPECT_EQ(odd[1], pixel((100 * 255 * 2 + 200 * 51 * 2 + 306) / 612, 0, 0, (612 + 2) / 4));
}

TEST(MipChain, OpaqueBlocksAverageAsTheWeightedRule) {
    // Opaque blocks take a shortcut; it must give the alpha-weighted
    // rounding exactly, whatever the channels.
    std::uint32_t state = 12345;
    // A fixed seed gives the same blocks on every run, so a failing block number can be found
    // again. Bits 23 to 30 are used because the low bits of such a generator repeat after few
    // steps.
    const auto next = [&] {
        state = state * 1103515245u + 12345u;
        return static_cast<std::uint8_t>(state >> 23);
    };
    for (int block = 0; block < 2000; ++block) {
        std::vector<std::uint8_t> px(16);
        for (std::size_t i = 0; i < 16; ++i) px[i] = i % 4 == 3 ? 255 : next();
        const auto levels = mip_chain(2, 2, px);
        for (int c = 0; c < 3; ++c) {
            std::uint32_t sum = 0;
            for (int k = 0; k < 4; ++k) sum += std::uint32_t{px[4 * k + c]} * 255;
            // Four alphas of 255 weigh 1020 together, and 510 is half of that for rounding. This
            // equals (s + 2) / 4 for a plain sum s: with s = 6, (1530 + 510) / 1020 = 2 and (6 +
            // 2) / 4 = 2.
            ASSERT_EQ(levels[1][c], (sum + 510) / 1020) << "block " << block << " channel " << c;
        }
        ASSERT_EQ(levels[1][3], 255);
    }
}

TEST(MipChain, SizesHalveDownToOnePixel) {
    // 8 x 2 goes to 4 x 1, 2 x 1 and 1 x 1: the height reaches 1 first and stays there while the
    // width goes on. Alpha is 77 too, so the weighted rule must return a flat colour unchanged at
    // every level.
    const auto levels = mip_chain(8, 2, std::vector<std::uint8_t>(8 * 2 * 4, 77));
    std::vector<std::size_t> sizes;
    for (const auto& l : levels) sizes.push_back(l.size() / 4);
    EXPECT_EQ(sizes, (std::vector<std::size_t>{16, 4, 2, 1}));
    for (const auto& l : levels) EXPECT_EQ(l, std::vector<std::uint8_t>(l.size(), 77));
}

TEST(SavePng, WritesDeepFoldersAndReplacesAnOldFileWithAPictureThatReadsBack) {
    TempDir dir;
    const fs::path path = dir.path() / "a" / "b" / "c" / "pic.png";
    const std::vector<std::uint8_t> first(2 * 3 * 4, 200);
    // 2 x 3 pixels of 4 bytes. The second picture differs in size and content, so reading back 1 x
    // 1 proves that the old file was replaced.
    ASSERT_TRUE(save_png(path, 2, 3, first));
    const std::vector<std::uint8_t> one{10, 20, 30, 40};
    ASSERT_TRUE(save_png(path, 1, 1, one));
    auto read = load_png_level0(path);
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(read->width, 1u);
    EXPECT_EQ(read->height, 1u);
    // Colour survives next to a low alpha of 40, so saving and loading must not multiply one into
    // the other.
    EXPECT_EQ(read->levels.at(0), one);
    EXPECT_FALSE(fs::exists(dir.path() / "a" / "b" / "c" / "pic.png.part"));
}

TEST(SavePng, NamesThePathInEveryError) {
    TempDir dir;
    const fs::path path = dir.path() / "short.png";
    // 2 x 2 pixels need 16 bytes, and this is one short. Encoding comes before writing, so a
    // refused picture leaves no file behind.
    auto short_pixels = save_png(path, 2, 2, std::vector<std::uint8_t>(15, 0));
    ASSERT_FALSE(short_pixels);
    EXPECT_EQ(short_pixels.error().rfind(path.string() + ": ", 0), 0u) << short_pixels.error();
    EXPECT_FALSE(fs::exists(path));

    // "file" is a regular file, so no folder can be made under it. The pixel count is right this
    // time, which leaves the folder step as the one that fails.
    const fs::path blocked = dir.write("file", "x") / "under" / "pic.png";
    auto no_folder = save_png(blocked, 1, 1, std::vector<std::uint8_t>(4, 0));
    ASSERT_FALSE(no_folder);
    EXPECT_EQ(no_folder.error().rfind(blocked.string() + ": ", 0), 0u) << no_folder.error();
}

}  // namespace
}  // namespace zvk_assets::remaster
