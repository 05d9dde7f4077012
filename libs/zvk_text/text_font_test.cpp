// Old font names, vector fonts over DejaVu Sans, and their measures against
// HarfBuzz's own shaping program.

#include "zvk_text/text_font.hpp"

#include <cmath>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testing/font_fixtures.hpp"
#include "testing/run_command.hpp"
#include "testing/temp_dir.hpp"

namespace zvk_text {
namespace {

namespace fs = std::filesystem;
using zvk_testing::dejavu_sans;

TEST(Style, OfFileNames) {
    EXPECT_EQ(Style::of("fonts/Title24i_ds.ffn"), (Style{"Title", 24, true, true}));
    EXPECT_EQ(Style::of("a\\b/Menu16.ffn"), (Style{"Menu", 16, false, false}));
    EXPECT_EQ(Style::of("fonts\\Menu30_DS"), (Style{"Menu", 30, false, true}));
    EXPECT_EQ(Style::of("TitleI12.ffn"), (Style{"TitleI", 12, false, false}));
    // The stem ends at the first dot, not the last, and only one size is taken off it, so the 12
    // stays in the family.
    EXPECT_EQ(Style::of("Big 1216.x.y"), (Style{"Big 12", 16, false, false}));
    // These fail for different reasons: an unknown size, a size with no family before it, no size
    // at all, and a trailing slash that leaves an empty stem.
    for (const char* none : {"Menu20.ffn", "24.ffn", "24i_ds.ffn", "Menu.ffn", "", "_ds", "Menu24.ffn/"})
        EXPECT_FALSE(Style::of(none)) << none;
}

// One Faces serves every font a test makes, which is what lets the tests check that faces are
// shared and how they are numbered.
struct Fixture {
    zvk_testing::TempDir dir;
    Faces faces;

    FontList list(const std::string& text) {
        auto l = FontList::parse_onto(FontList::defaults(), text, dir.path());
        EXPECT_TRUE(l) << (l ? "" : l.error().text());
        return *l;
    }
    TextFont font(const FontList& l, std::string_view file, std::uint16_t line_height = 30) {
        auto f = TextFont::create(l, faces, file, line_height);
        EXPECT_TRUE(f && *f) << (f ? "no font" : f.error().text());
        return std::move(**f);
    }
};

TEST(TextFont, CreateFromList) {
    Fixture fx;
    const std::string sans = dejavu_sans().string();
    // Menu gets a regular file only, while Title also gets an italic one, so the two families take
    // the two ways of choosing a face for an italic name.
    const FontList l = fx.list("Menu = " + sans + "\nTitle = " + sans + " " + zvk_testing::dejavu_sans_bold().string() +
                               "\nslant Menu = 12\nscale Title = 2\nfallback = " + sans + "\n");
    TextFont menu = fx.font(l, "Menu24i_ds.ffn");
    EXPECT_EQ(menu.primary->path, dejavu_sans());
    EXPECT_TRUE(menu.fallbacks.empty());  // the family's own file is no fallback
    EXPECT_EQ(menu.slant, 12.0f);
    EXPECT_EQ(menu.fill, (Fill{Fill::Kind::Gradient, l.gold_top, l.gold_bottom}));
    EXPECT_EQ(menu.shadow, l.shadow);
    // DejaVu Sans: ascent 1901, descent 483, no gap, 2048 units per em.
    EXPECT_FLOAT_EQ(menu.size, 30.0f / (2384.0f / 2048.0f));
    EXPECT_EQ(menu.line_height, 30);

    // The same family without the italic letter, the shadow suffix or a gold size: slant, shadow
    // and gradient all come from the name and not from the family alone.
    TextFont plain = fx.font(l, "Menu16.ffn");
    EXPECT_EQ(plain.slant, 0.0f);
    EXPECT_EQ(plain.fill.kind, Fill::Kind::White);
    EXPECT_FALSE(plain.shadow);
    EXPECT_EQ(plain.primary, menu.primary);  // one shared face

    // The italic name picks the bold file, so the regular one in the fallback line is no longer
    // the primary and stays as a fallback.
    TextFont title = fx.font(l, "Title12i.ffn");
    EXPECT_EQ(title.primary->path, zvk_testing::dejavu_sans_bold());
    EXPECT_EQ(title.fallbacks.size(), 1u);
    // The yardstick for the scale: the same file at the same line height, in a family without a
    // scale line. The 12 in the name plays no part in the em size.
    const TextFont bold = fx.font(fx.list(zvk_testing::font_list_text({{"Bold", zvk_testing::dejavu_sans_bold()}})), "Bold12.ffn");
    EXPECT_FLOAT_EQ(title.size, 2 * bold.size);  // the family's scale
    // Four fonts were made from two files. Ids follow the order of first loading, so the regular
    // face is 0 and the bold one 1.
    EXPECT_EQ(fx.faces.size(), 2u);
    EXPECT_EQ(title.primary->id, 1u);
    EXPECT_EQ(menu.primary->id, 0u);

    // No style, or no face line: no font and no error.
    for (const char* none : {"Menu20.ffn", "Other24.ffn"}) {
        // The outer result tells of errors, the inner optional of a font; here the first holds and
        // the second is empty.
        const auto f = TextFont::create(l, fx.faces, none, 30);
        ASSERT_TRUE(f);
        EXPECT_FALSE(*f) << none;
    }
}

TEST(TextFont, FaceFilesThatFail) {
    Fixture fx;
    const fs::path text_file = fx.dir.write("notes.ttf", "not a font");
    const fs::path missing = fx.dir.path() / "missing.ttf";
    // Only the first path fails to open with a system error. The others exist but hold no font,
    // and /dev/zero has no end, so a loader that read until the end would never return.
    const std::pair<fs::path, std::string> cases[] = {
        {missing, missing.string() + ": No such file or directory"},
        {text_file, text_file.string() + ": not a font that the font reader can read"},
        {"/dev/zero", "/dev/zero: not a font that the font reader can read"},
        {fx.dir.path(), fx.dir.path().string() + ": not a font that the font reader can read"},
    };
    for (const auto& [path, message] : cases) {
        const auto face = fx.faces.load(path);
        ASSERT_FALSE(face) << path;
        EXPECT_EQ(face.error().text(), message);
        // A failing fallback fails the whole font.
        const FontList l = fx.list(zvk_testing::font_list_text({{"Menu", dejavu_sans()}}, "fallback = " + path.string()));
        // The primary loads here, so the error can only come from the fallback, and its text
        // arrives unchanged.
        const auto font = TextFont::create(l, fx.faces, "Menu24.ffn", 30);
        ASSERT_FALSE(font);
        EXPECT_EQ(font.error().text(), message);
    }
    // Only DejaVu Sans counts; the failed loads left no entry behind.
    EXPECT_EQ(fx.faces.size(), 1u);
}

// Advances of one character and of the first of two, from hb-shape's JSON
// at a size in 26.6 units.
std::vector<int> shaped_advances(const fs::path& font, int size_26_6, const std::string& text) {
    const auto r = zvk_testing::run_command(fmt::format("hb-shape --font-size={} -O json --no-glyph-names {} {}",
                                                        size_26_6, zvk_testing::shell_quoted(font.string()),
                                                        zvk_testing::shell_quoted(text)));
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<int> out;
    // The output is an array with one object per glyph, and ax is the glyph's horizontal advance.
    for (const auto& g : nlohmann::json::parse(r.output)) out.push_back(g.at("ax").get<int>());
    return out;
}

TEST(TextFont, MeasuresAgreeWithHbShape) {
    Fixture fx;
    const FontList l = fx.list(zvk_testing::font_list_text({{"Menu", dejavu_sans()}}));
    TextFont font = fx.font(l, "Menu16.ffn", 30);
    font.set_screen(1280, 720);
    // The em size in pixels, about 36.24 here; in 26.6 units, 64 to the pixel, it is passed on as
    // 2319.
    const double px = 720.0 / 512.0 * font.size;
    const int size = static_cast<int>(std::lround(px * 64));
    // 2.5 pixels of 64 parts make 160, so a shaped advance of 1600 is 10 layout units.
    const double per_unit = 1280.0 / 512.0 * 64;  // 26.6 pixels per layout unit
    for (const char* pair : {"AV", "To", "Ty", "LT", "Wa", "11"}) {
        const auto both = shaped_advances(dejavu_sans(), size, pair);
        const auto first = shaped_advances(dejavu_sans(), size, std::string(1, pair[0]));
        const auto second = shaped_advances(dejavu_sans(), size, std::string(1, pair[1]));
        ASSERT_EQ(both.size(), 2u);
        const auto a = static_cast<std::uint16_t>(pair[0]);
        const auto b = static_cast<std::uint16_t>(pair[1]);
        // The size was rounded to a whole 26.6 number for the command, so a value near a half may
        // round the other way; hence the tolerance of 1.
        EXPECT_NEAR(font.advance(a), std::round(first[0] / per_unit), 1) << pair;
        EXPECT_NEAR(font.advance(b), std::round(second[0] / per_unit), 1) << pair;
        // The expected kerning is the first glyph's advance within the pair less its advance
        // alone. Note the argument order: kern takes the later character first.
        EXPECT_NEAR(font.kern(b, a), std::round((both[0] - first[0]) / per_unit), 1) << pair;
    }
    // Kerning pulls these pairs together; the digits stay apart.
    EXPECT_LT(font.kern('V', 'A'), 0);
    EXPECT_LT(font.kern('o', 'T'), 0);
    EXPECT_EQ(font.kern('1', '1'), 0);
    // Half of a surrogate pair is no character by itself, so it has no glyph, no width and no
    // kerning.
    EXPECT_EQ(font.advance(0xd800), 0);
    EXPECT_EQ(font.kern(0xdc00, 'A'), 0);
}

TEST(TextFont, FallbacksAndScreens) {
    Fixture fx;
    const fs::path no_x = fx.dir.path() / "no_x.ttf";
    // The primary is DejaVu Sans without its x, so that one letter has to come from the fallback
    // while the rest stay with face 0.
    ASSERT_TRUE(zvk_testing::write_font_subset(dejavu_sans(), U"x", no_x));
    const FontList l = fx.list(zvk_testing::font_list_text({{"Menu", no_x}}, "fallback = " + dejavu_sans().string()));
    TextFont font = fx.font(l, "Menu24.ffn");
    ASSERT_EQ(font.fallbacks.size(), 1u);
    EXPECT_EQ(font.glyph('a')->face, 0u);
    EXPECT_EQ(font.glyph('x')->face, 1u);
    EXPECT_FALSE(font.glyph(0x4e00));  // in neither face
    EXPECT_FALSE(font.glyph(0xd800));
    EXPECT_EQ(font.advance(0x4e00), 0);
    EXPECT_GT(font.advance('x'), 0);
    // Neither "A" "V" ordering matters to a fallback character: never kerned.
    EXPECT_EQ(font.kern('x', 'A'), 0);
    EXPECT_EQ(font.kern('A', 'x'), 0);

    const std::int32_t wide = font.advance('W');
    // Five entries by now: advances of 0x4e00, x and W, and two pairs. Zero results are cached
    // too, while glyph lookups are not.
    const std::size_t measured = font.measured();
    // This is the size a new font starts with, so nothing changes and the caches must survive.
    font.set_screen(1280, 720);
    EXPECT_EQ(font.measured(), measured);
    font.set_screen(640, 720);  // half as many pixels per layout unit across
    EXPECT_EQ(font.measured(), 0u);
    // The height is unchanged, so the glyph is as many pixels wide as before, but each unit now
    // covers 1.25 pixels instead of 2.5. Doubling an already rounded value can be off by 1.
    EXPECT_NEAR(font.advance('W'), 2 * wide, 1);
    font.set_screen(0, 0);
    EXPECT_EQ(font.screen_width(), 1u);
    EXPECT_EQ(font.screen_height(), 1u);
}

}  // namespace
}  // namespace zvk_text
