// The text renderer over DejaVu Sans: line rules, passes, shadows, the gold
// gradient, two-face lines, the cache, and oversized glyphs.

#include "zvk_text/renderer.hpp"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "testing/font_fixtures.hpp"
#include "testing/png_writer.hpp"
#include "testing/run_command.hpp"
#include "testing/temp_dir.hpp"

namespace zvk_text {
namespace {

namespace fs = std::filesystem;
using zvk_testing::dejavu_sans;

struct Fixture {
    zvk_testing::TempDir dir;
    Faces faces;
    Renderer renderer = Renderer::create();

    TextFont font(const std::string& list_text, std::string_view file, std::uint16_t line_height = 30) {
        auto list = FontList::parse_onto(FontList::defaults(), list_text, dir.path());
        EXPECT_TRUE(list) << (list ? "" : list.error().text());
        auto f = TextFont::create(*list, faces, file, line_height);
        EXPECT_TRUE(f && *f) << (f ? "no font" : f.error().text());
        return std::move(**f);
    }
    std::vector<Placed> run(TextFont& font, std::u16string_view text, std::array<float, 2> at = {10, 20}) {
        return renderer.run(font, text, at, 1280, 720);
    }
};

std::string sans_line() { return zvk_testing::font_list_text({{"Menu", dejavu_sans()}}); }

float px_of(const TextFont& font) { return font.size * 720.0f / 512.0f; }

TEST(Renderer, LineRules) {
    Fixture fx;
    TextFont font = fx.font(sans_line(), "Menu16.ffn");

    EXPECT_TRUE(fx.run(font, u"").empty());
    EXPECT_TRUE(fx.run(font, u"\n\n\x01 \t").empty());  // spaces and controls draw nothing

    // A first "@" draws; a later one is a space, as wide as a blank.
    const auto ats = fx.run(font, u"@x@x");
    ASSERT_EQ(ats.size(), 3u);
    EXPECT_EQ(ats, fx.run(font, u"@x x"));
    EXPECT_NE(ats[0].key.glyph, ats[1].key.glyph);
    EXPECT_EQ(fx.run(font, u"x@x").size(), 2u);
    EXPECT_EQ(fx.run(font, u"\n@x").size(), 1u);

    // A code 0 hides the rest of its line only; each line feed moves down
    // by the line height even past empty lines.
    std::u16string hidden = u"ab";
    hidden += char16_t{0};
    hidden += u"cd\nef";
    EXPECT_EQ(fx.run(font, hidden), fx.run(font, u"ab\nef"));
    const auto lines = fx.run(font, u"e\n\ne");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NEAR(lines[1].y - lines[0].y, 2 * 30 * 720.0f / 512.0f, 1.0f);  // baselines on whole pixels

    // A space moves what follows by the width of an "s".
    const auto spaced = fx.run(font, u"l l");
    const auto joined = fx.run(font, u"lsl");
    ASSERT_EQ(spaced.size(), 2u);
    ASSERT_EQ(joined.size(), 3u);
    EXPECT_NEAR(spaced[1].x, joined[2].x, 1.0f);
}

TEST(Renderer, SubpixelPositionsAndSlant) {
    Fixture fx;
    TextFont font = fx.font(sans_line() + "slant Menu = 20\n", "Menu16.ffn");
    // 2.5 pixels a layout unit: a tenth of a unit is a quarter pixel, and
    // 0.36 units round up to the next whole pixel.
    const std::pair<float, std::uint8_t> cases[] = {{0, 0}, {0.1f, 1}, {0.2f, 2}, {0.3f, 3}, {0.36f, 0}, {0.4f, 0}};
    const auto upright = fx.run(font, u"l", {0, 0});
    ASSERT_EQ(upright.size(), 1u);
    for (const auto& [x, subpixel] : cases) {
        const auto quads = fx.run(font, u"l", {x, 0});
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_EQ(quads[0].key.subpixel, subpixel) << x;
        const GlyphImage& image = *fx.renderer.image(quads[0].key);
        EXPECT_EQ(quads[0].x, (x > 0.32f ? 1 : 0) + image.left) << x;
    }

    // The italic leans: its "l" is wider than the upright one and keyed apart.
    TextFont italic = fx.font(sans_line() + "slant Menu = 20\n", "Menu16i.ffn");
    EXPECT_EQ(italic.slant, 20.0f);
    const auto leaning = fx.run(italic, u"l", {0, 0});
    ASSERT_EQ(leaning.size(), 1u);
    EXPECT_NE(leaning[0].key.style, upright[0].key.style);
    EXPECT_GT(leaning[0].width, upright[0].width + 5);
}

TEST(Renderer, SecondRunReusesTheCache) {
    Fixture fx;
    TextFont font = fx.font(sans_line(), "Menu24_ds.ffn");
    const auto first = fx.run(font, u"Gold Text\nsecond line");
    const std::size_t cached = fx.renderer.cached();
    EXPECT_GT(cached, 0u);
    EXPECT_EQ(fx.run(font, u"Gold Text\nsecond line"), first);
    EXPECT_EQ(fx.renderer.cached(), cached);
    for (const Placed& p : first) {
        const GlyphImage* image = fx.renderer.image(p.key);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, p.width);
        EXPECT_EQ(image->rgba.size(), std::size_t{p.width} * p.height * 4);
    }
    fx.renderer.clear();
    EXPECT_EQ(fx.renderer.cached(), 0u);
    EXPECT_EQ(fx.renderer.image(first[0].key), nullptr);
}

TEST(Renderer, ShadowQuadsComeFirstAndAreLarger) {
    Fixture fx;
    TextFont font = fx.font(sans_line() + "shadow = 0.05 0.1 0.5 0.04\n", "Menu16_ds.ffn");
    const auto quads = fx.run(font, u"AB c");
    ASSERT_EQ(quads.size(), 6u);
    const int r = static_cast<int>(std::round(0.04f * px_of(font)));
    ASSERT_GT(r, 0);
    for (std::size_t k = 0; k < 3; ++k) {
        const Placed& shadow = quads[k];
        const Placed& glyph = quads[k + 3];
        EXPECT_TRUE(shadow.key.shadow);
        EXPECT_FALSE(glyph.key.shadow);
        EXPECT_EQ(shadow.key.glyph, glyph.key.glyph);
        EXPECT_EQ(shadow.width, glyph.width + 4 * r);
        EXPECT_EQ(shadow.height, glyph.height + 4 * r);
        const GlyphImage* image = fx.renderer.image(shadow.key);
        EXPECT_EQ(image->rgba[0], 0);  // black
        EXPECT_GT(*std::max_element(image->rgba.begin(), image->rgba.end()), 0);
    }
}

TEST(Renderer, UnblurredShadowIsCoverageTimesOpacity) {
    Fixture fx;
    TextFont font = fx.font(sans_line() + "shadow = 0.05 0.1 0.5 0\n", "Menu16_ds.ffn");
    const auto quads = fx.run(font, u"W");
    ASSERT_EQ(quads.size(), 2u);
    const Placed& shadow = quads[0];
    const Placed& glyph = quads[1];
    const float px = px_of(font);
    EXPECT_EQ(shadow.x - glyph.x, std::round(0.05f * px));
    EXPECT_EQ(shadow.y - glyph.y, std::round(0.1f * px));
    ASSERT_EQ(shadow.width, glyph.width);
    ASSERT_EQ(shadow.height, glyph.height);
    const auto& s = fx.renderer.image(shadow.key)->rgba;
    const auto& g = fx.renderer.image(glyph.key)->rgba;
    for (std::size_t k = 0; k < s.size(); k += 4) {
        EXPECT_EQ(s[k + 3], static_cast<int>(std::round(g[k + 3] * 0.5f))) << k;
        EXPECT_EQ(g[k], 255);  // a white fill
    }
}

TEST(Renderer, BlurSpreadsOnePixelByTheBoxTwice) {
    std::vector<float> values(25, 0.0f);
    values[2 * 5 + 2] = 255;
    blur_twice(values, 5, 5, 1);
    const float a[5] = {1, 2, 3, 2, 1};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_NEAR(values[y * 5 + x], 255 * a[x] * a[y] / 81, 1e-3) << x << "," << y;

    // Radius 0 changes nothing; a wide box over a short line stays bounded.
    std::vector<float> same = {1, 2, 3};
    blur_twice(same, 3, 1, 0);
    EXPECT_EQ(same, (std::vector<float>{1, 2, 3}));
    std::vector<float> line = {0, 90, 0};
    blur_twice(line, 3, 1, 4);
    for (float v : line) EXPECT_NEAR(v, 90.0f * 3 / (81 * 81), 1e-5);  // all of the line under each box
}

TEST(Renderer, GoldGradientEnds) {
    Fixture fx;
    TextFont font = fx.font(sans_line(), "Menu24.ffn");
    ASSERT_EQ(font.fill.kind, Fill::Kind::Gradient);
    const auto quads = fx.run(font, u"lg");
    ASSERT_EQ(quads.size(), 2u);
    // DejaVu Sans's cap height, 1493 of 2048 units, is above 0.7 of its ascent.
    const double ramp = 1493.0 * px_of(font) / 2048.0;
    int above = 0;
    int below = 0;
    for (const Placed& q : quads) {
        const GlyphImage& image = *fx.renderer.image(q.key);
        for (std::uint32_t r = 0; r < image.height; ++r) {
            const double h = image.top - static_cast<double>(r) - 0.5;
            const std::uint8_t* px = &image.rgba[std::size_t{r} * image.width * 4];
            if (h >= ramp) {
                EXPECT_EQ((std::array<int, 3>{px[0], px[1], px[2]}), (std::array<int, 3>{0xff, 0xf7, 0xcd}));
                ++above;
            } else if (h < 0) {
                EXPECT_EQ((std::array<int, 3>{px[0], px[1], px[2]}), (std::array<int, 3>{0xde, 0x9f, 0x34}));
                ++below;
            }
        }
    }
    EXPECT_GT(above, 0);  // the "l" rises above the cap height
    EXPECT_GT(below, 0);  // the "g" hangs below the baseline
}

TEST(Renderer, TwoFaceLineSpansTheLayoutWidth) {
    Fixture fx;
    const fs::path no_x = fx.dir.path() / "no_x.ttf";
    ASSERT_TRUE(zvk_testing::write_font_subset(dejavu_sans(), U"x", no_x));
    TextFont whole = fx.font(sans_line(), "Menu16.ffn");
    TextFont split = fx.font(zvk_testing::font_list_text({{"Menu", no_x}}, "fallback = " + dejavu_sans().string()), "Menu16.ffn");
    const std::u16string text = u"1x1 x.1";
    for (std::size_t k = 1; k < text.size(); ++k) ASSERT_EQ(whole.kern(text[k], text[k - 1]), 0);

    // The same advances through one face or two give the same places: one
    // pen crosses both runs and one stretch fits the whole line.
    const auto one = fx.run(whole, text);
    const auto two = fx.run(split, text);
    ASSERT_EQ(one.size(), 6u);
    ASSERT_EQ(two.size(), one.size());
    for (std::size_t k = 0; k < one.size(); ++k) {
        EXPECT_EQ(two[k].x, one[k].x) << k;
        EXPECT_EQ(two[k].y, one[k].y) << k;
    }
    EXPECT_NE(two[1].key.face, two[0].key.face);
    EXPECT_EQ(two[2].key.face, two[0].key.face);

    // The second copy of a line repeated starts where the layout width of
    // the first ends, whatever the faces' own advances.
    ASSERT_EQ(whole.kern('1', '1'), 0);
    const auto twice = fx.renderer.run(split, u"1x11x1", {0, 0}, 1280, 720);
    ASSERT_EQ(twice.size(), 6u);
    const float layout = static_cast<float>(2 * split.advance('1') + split.advance('x'));
    EXPECT_NEAR(twice[3].x - twice[0].x, layout * 1280.0f / 512.0f, 1.0f);
}

TEST(Renderer, OversizedGlyphsGetNoQuads) {
    Fixture fx;
    TextFont giant = fx.font(sans_line() + "scale Menu = 1e9\n", "Menu16_ds.ffn");
    EXPECT_TRUE(fx.run(giant, u"AB").empty());
    EXPECT_LE(giant.kern('V', 'A'), 0);  // shaped at a saturated size, without a fault

    TextFont blurred = fx.font(sans_line() + "shadow = 0 0 1 1e6\n", "Menu16_ds.ffn");
    const auto quads = fx.run(blurred, u"AB");
    ASSERT_EQ(quads.size(), 2u);  // the glyphs, but no shadows
    EXPECT_FALSE(quads[0].key.shadow);

    TextFont endless = fx.font(sans_line() + "scale Menu = 3e38\n", "Menu16.ffn");
    EXPECT_TRUE(fx.run(endless, u"AB").empty());
    EXPECT_EQ(endless.advance('A'), std::numeric_limits<std::int32_t>::max());
}

TEST(Renderer, GoldLineWithShadowAsPng) {
    Fixture fx;
    TextFont font = fx.font(sans_line(), "Menu30_ds.ffn");
    // The top left of a 1280 x 720 window.
    const std::uint32_t w = 640;
    const std::uint32_t h = 64;
    const auto quads = fx.renderer.run(font, u"Golden Snitch 1:0", {4, 4}, 1280, 720);
    ASSERT_FALSE(quads.empty());
    // Each quad blended over a dark blue ground.
    std::vector<double> canvas(std::size_t{w} * h * 3);
    for (std::size_t k = 0; k < canvas.size(); k += 3) canvas[k + 2] = 80;
    for (const Placed& q : quads) {
        const GlyphImage& image = *fx.renderer.image(q.key);
        for (std::uint32_t r = 0; r < q.height; ++r)
            for (std::uint32_t c = 0; c < q.width; ++c) {
                const long x = std::lround(q.x) + c;
                const long y = std::lround(q.y) + r;
                if (x < 0 || y < 0 || x >= long(w) || y >= long(h)) continue;
                const std::uint8_t* src = &image.rgba[(std::size_t{r} * q.width + c) * 4];
                double* dst = &canvas[(std::size_t(y) * w + std::size_t(x)) * 3];
                for (int ch = 0; ch < 3; ++ch) dst[ch] += (src[ch] - dst[ch]) * src[3] / 255.0;
            }
    }
    zvk_testing::PngPicture picture{w, h, 2, 8, {}, {}, {}, false};
    for (double v : canvas) picture.samples.push_back(static_cast<std::uint16_t>(std::lround(v)));
    const auto png = zvk_testing::write_png(picture);
    const fs::path out = fx.dir.write("line.png", png);
    std::size_t gold = 0;
    for (std::size_t k = 0; k < canvas.size(); k += 3) gold += canvas[k] > 200;
    EXPECT_GT(gold, 100u);
    if (zvk_testing::have_program("pngcheck")) {
        EXPECT_EQ(zvk_testing::run_command("pngcheck -q " + zvk_testing::shell_quoted(out.string())).status, 0);
    }
}

}  // namespace
}  // namespace zvk_text
