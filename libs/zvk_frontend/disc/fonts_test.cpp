/*
 * Tests reading font resources and pairing bitmap fonts with vector ones, using font files written
 * to a temporary directory. Each test builds its own Fixture and passes the result of font_files
 * into a Disc, then checks the lookups and the exact text printed to stderr.
 */
#include "zvk_frontend/disc/fonts.hpp"

#include <string>

#include <gtest/gtest.h>

#include "testing/ffn_writer.hpp"
#include "testing/font_fixtures.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_frontend/disc/disc.hpp"

namespace zvk_frontend::disc {
namespace {

// Three bitmap fonts (Menu, Title, Other), a fourth resource of the font
// kind without a path, and a font list covering Menu and Title.
struct Fixture {
    // Members are initialised in declaration order: open() writes into data, so data must come
    // before vfs.
    zvk_testing::TempDir data;
    zvk_assets::vfs::Vfs vfs = open();
    zvk_assets::frontend::Resources resources = table();

    zvk_assets::vfs::Vfs open() {
        auto menu = zvk_testing::ffn::face();
        // Gives Menu a negative line height, the case that build_fonts clamps for the text font.
        menu.line_a = -1;
        menu.line_b = -1;
        data.write("fonts/menu24.ffn", zvk_testing::ffn::write(menu));
        data.write("fonts/title16.ffn", zvk_testing::ffn::write(zvk_testing::ffn::face()));
        data.write("fonts/other12.ffn", zvk_testing::ffn::write(zvk_testing::ffn::face(true)));
        // This file can be read but not parsed, so it appears among the files and not among the
        // bitmap fonts.
        data.write("fonts/broken12.ffn", std::string_view("not a font"));
        auto v = zvk_assets::vfs::Vfs::open(data.path());
        EXPECT_TRUE(v) << v.error().text();
        return std::move(*v);
    }

    static zvk_assets::frontend::Resources table() {
        zvk_assets::frontend::Resources r;
        // The capitals differ from the file names written in open(), so the reads succeed only if
        // the lookup ignores case.
        const std::pair<std::uint32_t, const char*> fonts[] = {
            {10, "fonts/Menu24.ffn"}, {11, "fonts/Title16.ffn"}, {12, "fonts/Other12.ffn"}, {14, "fonts/Broken12.ffn"}};
        for (const auto& [id, path] : fonts) {
            r.kinds[id] = zvk_assets::frontend::kFont;
            // Resource 10 gets the single choice 100, and 100 is the key of its path.
            r.choices[id] = {id * 10};
            r.paths[id * 10] = path;
        }
        r.kinds[13] = zvk_assets::frontend::kFont;  // no path
        // A texture that names a font file: the kind decides what font_files takes, not the path.
        r.kinds[20] = zvk_assets::frontend::kTexture;
        r.choices[20] = {200};
        r.paths[200] = "fonts/Title16.ffn";
        return r;
    }

    zvk_text::FontList list() const {
        // Both families use the same face file, so the fixture needs just one real font.
        const auto sans = zvk_testing::dejavu_sans();
        auto l = zvk_text::FontList::parse_onto(zvk_text::FontList{}, zvk_testing::font_list_text({{"Menu", sans}, {"Title", sans}}),
                                                data.path());
        EXPECT_TRUE(l) << l.error().text();
        return std::move(*l);
    }
};

TEST(DiscFonts, FilesOfEveryFontResource) {
    Fixture fx;
    const FontFiles files = font_files(fx.vfs, fx.resources);
    // Ids 10, 11, 12 and 14. The broken file counts because nothing has been parsed yet.
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files.at(10), zvk_testing::ffn::write([] {
                  auto f = zvk_testing::ffn::face();
                  f.line_a = -1;
                  f.line_b = -1;
                  return f;
              }()));
    EXPECT_FALSE(files.contains(13));
    EXPECT_FALSE(files.contains(20));
}

TEST(DiscFonts, VectorFontsStandInWhereTheListCoversThem) {
    Fixture fx;
    const zvk_text::FontList list = fx.list();
    testing::internal::CaptureStderr();
    Disc d = Disc::create(fx.vfs, fx.resources, font_files(fx.vfs, fx.resources), std::nullopt, &list);
    // The total is 3, not 4, because the broken font never reached the bitmap map.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "2 of 3 fonts drawn with vector fonts\n"
              "no vector font for {\"Other\"}: the disc's are drawn\n");
    EXPECT_EQ(d.bitmap_fonts.size(), 3u);
    ASSERT_NE(d.vector_font(10), nullptr);
    ASSERT_NE(d.vector_font(11), nullptr);
    EXPECT_EQ(d.vector_font(12), nullptr);

    // The menu font's heights sum to -2: both kinds answer -2, and the text
    // font was made with no spacing rather than a wrapped 65534.
    EXPECT_EQ(d.bitmap_font(10)->line_height(), -2);
    EXPECT_EQ(d.font(10)->line_height(), -2);
    EXPECT_EQ(d.vector_font(10)->font.line_height, 0);
    // Title's height is positive, so the layout height and the text font's height agree.
    EXPECT_EQ(d.font(11)->line_height(), 6);
    EXPECT_EQ(d.vector_font(11)->font.line_height, 6);

    // Vector advances and kerning; the bitmap font where none stands in.
    const auto& title = d.vector_font(11)->font;
    EXPECT_EQ(d.font(11)->advance('W'), title.advance('W'));
    EXPECT_EQ(d.font(11)->kern('A', 'V'), title.kern('A', 'V'));
    const zvk_vrell::layout::FfnMetrics other(*d.bitmap_font(12));
    ASSERT_NE(d.font(12), nullptr);
    EXPECT_EQ(d.font(12)->advance('A'), other.advance('A'));
    EXPECT_EQ(d.font(12)->line_height(), 6);
    // Id 13 has the font kind but no path, and 99 is not in the table; both give null.
    EXPECT_EQ(d.font(13), nullptr);
    EXPECT_EQ(d.font(99), nullptr);

    // One call must reach each vector font, so the width is checked on one and the height on the
    // other.
    d.set_screen(800, 600);
    EXPECT_EQ(d.vector_font(10)->font.screen_width(), 800u);
    EXPECT_EQ(d.vector_font(11)->font.screen_height(), 600u);
}

TEST(DiscFonts, WithoutAListTheBitmapFontsServeQuietly) {
    Fixture fx;
    testing::internal::CaptureStderr();
    // A null list makes build_fonts return before its summary lines, hence the empty stderr.
    auto d = Disc::shared(fx.vfs, fx.resources, font_files(fx.vfs, fx.resources), std::nullopt, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(d->vector_fonts.empty());
    // Looks the fonts up through the interface that drawing uses rather than through Disc itself.
    const zvk_vrell::draw::Assets& assets = *d;
    ASSERT_NE(assets.font(10), nullptr);
    EXPECT_EQ(assets.font(10)->line_height(), -2);
    EXPECT_EQ(assets.font(11)->advance('A'), zvk_vrell::layout::FfnMetrics(*d->bitmap_font(11)).advance('A'));
    // With no vector fonts to resize, the call only has to complete.
    d->set_screen(800, 600);
}

TEST(DiscFonts, AFontWithoutAPathIsNeitherDrawnNorMissing) {
    Fixture fx;
    const zvk_text::FontList list = fx.list();
    FontFiles files = font_files(fx.vfs, fx.resources);
    // Id 13 now has bytes but still no path. It parses and so counts in the total of 10, 11 and
    // 13, but build_fonts skips it before asking for a vector font.
    files[13] = files.at(11);
    // Other is the family the list lacks, so without it no missing line is printed.
    files.erase(12);
    testing::internal::CaptureStderr();
    Disc d = Disc::create(fx.vfs, fx.resources, files, std::nullopt, &list);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "2 of 3 fonts drawn with vector fonts\n");
    EXPECT_EQ(d.vector_font(13), nullptr);
    EXPECT_NE(d.bitmap_font(13), nullptr);
}

}  // namespace
}  // namespace zvk_frontend::disc
