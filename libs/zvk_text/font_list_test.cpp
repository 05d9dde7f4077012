// The font list: its line rules, values and messages, and layering files.

#include "zvk_text/font_list.hpp"

#include <gtest/gtest.h>

#include "testing/temp_dir.hpp"

namespace zvk_text {
namespace {

namespace fs = std::filesystem;

// Parses onto the defaults with "dir" as the folder. A failure is recorded with its text, and an
// empty list is returned so that the calling test can go on.
FontList parsed(std::string_view text) {
    auto list = FontList::parse_onto(FontList::defaults(), text, "dir");
    EXPECT_TRUE(list) << text << ": " << (list ? "" : list.error().text());
    return list ? *list : FontList{};
}

TEST(FontList, Defaults) {
    const FontList d = FontList::defaults();
    EXPECT_EQ(d.gold_sizes, (std::vector<std::uint16_t>{24, 30}));
    EXPECT_TRUE(d.fallbacks.empty() && d.faces.empty() && d.scales.empty() && d.slants.empty());
    EXPECT_EQ(d.shadow, (Shadow{0.05f, 0.05f, 0.85f, 0.02f}));
    // The bytes ff, f7 and cd are 255, 247 and 205. Exact equality holds because the parser does
    // the same single precision division.
    EXPECT_EQ(d.gold_top, (Colour{1.0f, 247 / 255.0f, 205 / 255.0f}));
    EXPECT_EQ(d.gold_bottom, (Colour{222 / 255.0f, 159 / 255.0f, 52 / 255.0f}));
}

TEST(FontList, Errors) {
    // Pairs of list text and the exact message. Blank lines and notes count towards the line
    // number, a colour behind "#" is lost as a note, and 1e39 is a plain decimal number but past
    // the range of a float.
    const std::pair<const char*, const char*> cases[] = {
        {"Menu", "line 1: no `=`"},
        {"\n# note\nshadow = 0.1 0.1 0.5", "line 3: expected 4 numbers"},
        {"shadow = 0.1 0.1 x 0.5", "line 1: expected 4 numbers"},
        {"a = x\r\n\n\tscale Menu = 1 2", "line 3: expected 1 numbers"},
        {"slant Menu = 45", "line 1: a slant is less than 45 degrees"},
        {"slant Menu = -45", "line 1: a slant is less than 45 degrees"},
        {"slant Menu = 1 2", "line 1: expected 1 numbers"},
        {"gold = #fff7cd #de9f34", "line 1: expected two rrggbb colours"},
        {"gold = fff7cd", "line 1: expected two rrggbb colours"},
        {"gold = fff7cd de9f3g", "line 1: expected two rrggbb colours"},
        {"gold = fff7cd de9f34 70000", "line 1: bad size"},
        {"gold = fff7cd de9f34 12 x", "line 1: bad size"},
        {"gold = fff7cd de9f34 -1", "line 1: bad size"},
        {"scale X = nan", "line 1: expected 1 numbers"},
        {"scale X = 1e39", "line 1: expected 1 numbers"},
        {"scale X = inf", "line 1: expected 1 numbers"},
        {"scale X = 0x10", "line 1: expected 1 numbers"},
        {"Menu =", "line 1: no font file"},
        {"Menu = # a.ttf", "line 1: no font file"},
    };
    for (const auto& [text, message] : cases) {
        const auto list = FontList::parse_onto(FontList::defaults(), text, "dir");
        // Fatal, because the error may only be read when parsing has failed.
        ASSERT_FALSE(list) << text;
        EXPECT_EQ(list.error().text(), message) << text;
    }
}

TEST(FontList, Values) {
    EXPECT_EQ(parsed(""), FontList::defaults());
    EXPECT_EQ(parsed("# only a note\n\n   \n"), FontList::defaults());

    // Hex digits may mix cases, and without sizes on the line the default 24 and 30 stay.
    const FontList gold = parsed("gold = 000000 FFffFF");
    EXPECT_EQ(gold.gold_top, (Colour{0, 0, 0}));
    EXPECT_EQ(gold.gold_bottom, (Colour{1, 1, 1}));
    EXPECT_EQ(gold.gold_sizes, (std::vector<std::uint16_t>{24, 30}));
    EXPECT_EQ(parsed("gold = 000000 ffffff 12").gold_sizes, (std::vector<std::uint16_t>{12}));
    // A plus sign is allowed, and both ends of the 16-bit range are accepted.
    EXPECT_EQ(parsed("gold = 000000 ffffff +16 65535 0").gold_sizes, (std::vector<std::uint16_t>{16, 65535, 0}));

    EXPECT_EQ(parsed("shadow = 1 -2 0.5 1e-3").shadow, (Shadow{1, -2, 0.5f, 1e-3f}));
    // The spaces around the name are trimmed while the one inside "Big Menu" stays. 44.9 lies just
    // within the limit of 45 on either side.
    const FontList slanted = parsed("slant  Big Menu  = 44.9\nslant X = -44.9\nscale Big Menu = 1.5");
    EXPECT_EQ(slanted.slants.at("Big Menu"), 44.9f);
    EXPECT_EQ(slanted.slants.at("X"), -44.9f);
    EXPECT_EQ(slanted.scales.at("Big Menu"), 1.5f);

    // A family line keeps two files and drops the rest; later lines win.
    const FontList faces = parsed("Title = a.ttf b.ttf c.ttf\nMenu = x.ttf\nMenu = /abs/y.ttf # note\r\n");
    EXPECT_EQ(faces.faces.at("Title"), (FontFiles{fs::path("dir/a.ttf"), fs::path("dir/b.ttf")}));
    // The second Menu line wins, its absolute path is not joined with "dir", and the note and
    // carriage return after it are dropped.
    EXPECT_EQ(faces.faces.at("Menu"), (FontFiles{fs::path("/abs/y.ttf"), std::nullopt}));

    EXPECT_EQ(parsed("fallback = a.ttf b.ttf").fallbacks, (std::vector<fs::path>{"dir/a.ttf", "dir/b.ttf"}));
    // An empty fallback line is no error, unlike an empty family line: it clears what came before.
    EXPECT_TRUE(parsed("fallback = a.ttf\nfallback =").fallbacks.empty());
}

TEST(FontList, KeysAndWhiteSpace) {
    // Keys of other lengths or cases are families; "scale" alone is one.
    const FontList list = parsed("Gold = g.ttf\nshadows = s.ttf\nscale = k.ttf\nscalex = q.ttf");
    // None of these may be taken for a setting: keys are case-sensitive and must match in full,
    // and "scale" needs a space and a name.
    for (const char* family : {"Gold", "shadows", "scale", "scalex"}) EXPECT_TRUE(list.faces.count(family)) << family;

    // Unicode white space (no-break and ideographic spaces) trims and splits.
    const FontList wide = parsed("\u00a0Menu\u3000=\u2003a.ttf\u00a0b.ttf\u3000");
    // These spaces take several bytes each in UTF-8, so trimming and splitting must work on
    // characters, not on single bytes.
    EXPECT_EQ(wide.faces.at("Menu"), (FontFiles{fs::path("dir/a.ttf"), fs::path("dir/b.ttf")}));
}

TEST(FontList, Hex) {
    EXPECT_EQ(hex("##ff0000"), (Colour{1, 0, 0}));
    EXPECT_EQ(hex("00FF00"), (Colour{0, 1, 0}));
    // "ff 000" has the right length and fails on its space; "ff00000" is one digit too long, and
    // "#" has nothing left once the sign is removed.
    for (const char* bad : {"", "#", "fff", "ff00000", "gg0000", "ff 000"}) EXPECT_FALSE(hex(bad)) << bad;
}

TEST(FontList, ReadAndLayer) {
    zvk_testing::TempDir dir;
    const fs::path first = dir.write("base/fonts.txt", "Menu = menu.ttf\nTitle = title.ttf\nscale Menu = 2\n");
    const fs::path second = dir.write("pack/fonts.txt", "Menu = other.ttf\n");

    const auto layered = FontList::read_layered({first, second});
    ASSERT_TRUE(layered) << layered.error().text();
    // Each file's fonts are found beside that file, so the replaced family points into the second
    // folder and the untouched one still into the first.
    EXPECT_EQ(layered->faces.at("Menu").regular, dir.path() / "pack/other.ttf");
    EXPECT_EQ(layered->faces.at("Title").regular, dir.path() / "base/title.ttf");
    // The second file replaces Menu's font file but says nothing of its scale, which therefore
    // survives.
    EXPECT_EQ(layered->scales.at("Menu"), 2.0f);
    EXPECT_EQ(*FontList::read(first), *FontList::read_layered({first}));
    // Without files the result is the built-in list.
    EXPECT_EQ(*FontList::read_layered({}), FontList::defaults());

    const fs::path broken = dir.write("broken.txt", "\nMenu\n");
    // Line numbers start again in each file, and the path is that of the failing file, not of the
    // first.
    EXPECT_EQ(FontList::read_layered({first, broken}).error().text(), broken.string() + ": line 2: no `=`");
    const fs::path missing = dir.path() / "missing.txt";
    // The reason is the system's own wording for a missing file.
    EXPECT_EQ(FontList::read(missing).error().text(), missing.string() + ": No such file or directory");
}

}  // namespace
}  // namespace zvk_text
