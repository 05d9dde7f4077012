// The front-end painter on the software GPU driver with validation: the
// synthetic title screen's quads, glyph pictures kept per screen size,
// dropped pictures uploaded afresh, and movie pictures fitted with bars.

#include "zvk_game/fe/painter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "testing/game_data/title_session.hpp"
#include "testing/render_fixture.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_game/fe/texture_ids.hpp"

namespace {

using zvk_game::fe::MoviePicture;
using zvk_game::fe::Painter;
using zvk_render::overlay::OverlayQuad;

using Rgba = std::array<int, 4>;

// Each test gets its own temporary folder, title session and painter. `flow` and `disc` are
// borrowed from `session` and are good only while it lives, whereas `title` is a copy that tests
// may change freely.
class PainterGpu : public zvk_render::testing::RenderTest {
protected:
    zvk_testing::TempDir dir;
    std::unique_ptr<zvk_testing::game_data::TitleSession> session;
    zvk_frontend::session::Flow* flow = nullptr;
    zvk_frontend::disc::Disc* disc = nullptr;
    std::optional<Painter> painter;
    zvk_vrell::draw::DrawList title;

    void SetUp() override {
        RenderTest::SetUp();
        // A fatal assertion inside the base SetUp ends only that function, so without this check
        // the code below would run on a device that may not exist.
        if (HasFatalFailure()) return;
        auto made = zvk_testing::game_data::title_session(dir.path());
        ASSERT_TRUE(made) << made.error();
        session = std::move(*made);
        flow = &session->flow;
        disc = session->disc.get();
        title = session->title;
        // The screen's own drawing, without the camera of the layer it shares
        // with the menu (a camera's clear is a test of its own).
        title.camera.reset();
        title.view.reset();
        // The tests take `sprites[0]` as the backdrop, `sprites[1]` as the crest and each later
        // quad as a glyph, so these two counts must hold before any of them runs.
        ASSERT_EQ(title.sprites.size(), 2u);
        ASSERT_EQ(title.texts.size(), 1u);
        // No shaders of the packs: the process's pack stack is left to the tests that set it.
        painter = Painter::create(gpu, gpu::TextureFormat::Rgba8Unorm, std::make_shared<const zvk_render::custom::Shaders>());
    }

    // The painter holds GPU objects, so it goes before the base class takes its fixture down.
    // `flow` and `disc` dangle once the session is reset.
    void TearDown() override {
        painter.reset();
        session.reset();
        RenderTest::TearDown();
    }

    struct Painted {
        std::uint64_t quads = 0;
        std::vector<std::uint8_t> rgba;
        std::uint32_t width = 0;
        // Rows are tightly packed, four bytes to a pixel. In a picture 640 wide, (320, 172) starts
        // at (172 x 640 + 320) x 4 = 441600.
        Rgba at(std::uint32_t x, std::uint32_t y) const {
            const std::size_t i = (std::size_t{y} * width + x) * 4;
            return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
        }
    };

    // The target and depth view are new on each call, but the painter is the fixture's. What a
    // second call finds already done therefore comes from the painter's own memory and not from
    // old pixels.
    Painted paint(std::uint32_t w, std::uint32_t h, const zvk_vrell::draw::DrawList& list) {
        const auto target = zvk_render::overlay::OverlayTarget::create(device, w, h);
        const gpu::TextureView depth = zvk_render::depth_view(device, w, h);
        Painted p;
        p.quads = painter->paint(gpu, target.view, depth, w, h, 0.0, list, flow->host, *disc, {}, nullptr);
        p.rgba = target.read_rgba(gpu).value();
        p.width = w;
        return p;
    }

    // `Painter::movie` gives no quad count, so `quads` is 0 here and says nothing about what was
    // drawn.
    Painted movie(std::uint32_t w, std::uint32_t h, std::optional<std::array<std::uint32_t, 2>> size,
                  const MoviePicture* picture) {
        const auto target = zvk_render::overlay::OverlayTarget::create(device, w, h);
        painter->movie(gpu, target.view, w, h, size, picture);
        return {0, target.read_rgba(gpu).value(), w};
    }

    // An ordered copy, so that the ids of one paint can be kept and compared after a later paint
    // has changed the painter's set.
    std::set<std::uint64_t> glyphs() const { return {painter->glyphs.begin(), painter->glyphs.end()}; }
};

TEST_F(PainterGpu, TitleQuadsSpritesThenGlyphsInTheirPlaces) {
    const Painted p = paint(640, 480, title);
    // 640 x 480 has the screen's 4:3 shape, so the span is exactly the 512 square and the quads
    // match those that `paint` has just submitted. The reference is good only until the next
    // `front_quads`.
    const auto quads = painter->front_quads(gpu, title, flow->host, *disc, {0, 0, 512, 512}, {640, 480});
    ASSERT_GT(quads.size(), 2u);
    EXPECT_EQ(p.quads, quads.size());
    // The backdrop over the whole screen, in the overlay's corner order.
    const auto& back = quads[0].corners;
    // The order is bottom left, bottom right, top left, top right, with y growing downwards.
    // Corner 2 is therefore the top left one that later checks use.
    EXPECT_EQ(back[0].pos, (std::array<float, 2>{0, 512}));
    EXPECT_EQ(back[1].pos, (std::array<float, 2>{512, 512}));
    EXPECT_EQ(back[2].pos, (std::array<float, 2>{0, 0}));
    EXPECT_EQ(back[3].pos, (std::array<float, 2>{512, 0}));
    const auto key = disc->keyed_texture(title.sprites[0].tex);
    ASSERT_TRUE(key);
    // A disc picture's overlay id is the hash of its key, so the test can work it out without
    // asking the painter.
    EXPECT_EQ(quads[0].texture, zvk_game::fe::hash(key->first));
    EXPECT_TRUE(painter->overlay.has_texture(quads[0].texture));
    // The text's glyphs blend over the sprites and lie near the run's origin.
    for (std::size_t i = 2; i < quads.size(); ++i) {
        EXPECT_TRUE(painter->glyphs.contains(quads[i].texture)) << i;
        EXPECT_EQ(quads[i].blend, 2) << i;
        EXPECT_NEAR(quads[i].corners[2].pos[1], title.texts[0].pos[1], 24) << i;
    }
    // The middle of the crest is its dark shield.
    EXPECT_EQ(p.at(320, 172), (Rgba{40, 30, 80, 255}));
}

TEST_F(PainterGpu, LayerTransformsMoveCornersAndACameraClearsAlphaFirst) {
    zvk_vrell::draw::DrawList list = title;
    const zvk_vrell::draw::Sprite crest = list.sprites[1];
    // The transform is listed under the crest's object alone: a scale of 2 on both axes, then a
    // shift of 10 to the right.
    list.xfs = {{crest.object, zvk_vrell::draw::Xf{{2, 2}, {10, 0}}}};
    // The optional is set although it holds 0, so the list does have a camera.
    list.camera = 0;
    // 85 units more on each side than the 512 square. The clear quad has to reach these edges too,
    // not just those of the screen.
    const std::array<float, 4> span{-85, 0, 597, 512};
    const auto quads = painter->front_quads(gpu, list, flow->host, *disc, span, {640, 480});
    // The clear quad comes first and moves the others up by one: the backdrop is now `quads[1]`
    // and the crest `quads[2]`.
    ASSERT_GE(quads.size(), 3u);
    const OverlayQuad& clear = quads[0];
    EXPECT_EQ(clear.texture, 0u);
    EXPECT_EQ(clear.blend, 4);
    EXPECT_EQ(clear.corners[0].pos, (std::array<float, 2>{-85, 512}));
    EXPECT_EQ(clear.corners[3].pos, (std::array<float, 2>{597, 0}));
    for (const auto& v : clear.corners) EXPECT_EQ(v.colour, (std::array<float, 4>{0, 0, 0, 0}));
    // The crest's top-left corner: (192, 120) x 2 + (10, 0); the backdrop stays.
    EXPECT_EQ(quads[2].corners[2].pos, (std::array<float, 2>{2 * crest.pos[0] + 10, 2 * crest.pos[1]}));
    EXPECT_EQ(quads[1].corners[2].pos, (std::array<float, 2>{0, 0}));

    // Only the alpha-clear quad for a list with a camera and nothing else.
    zvk_vrell::draw::DrawList camera_only;
    camera_only.camera = 0;
    EXPECT_EQ(painter->front_quads(gpu, camera_only, flow->host, *disc, span, {640, 480}).size(), 1u);
}

TEST_F(PainterGpu, GlyphPicturesAreMadeAgainOnlyWhenTheScreenSizeChanges) {
    // Both helpers are true for an empty set, so each set is first checked to hold something.
    const auto held = [&](const std::set<std::uint64_t>& ids) {
        return std::all_of(ids.begin(), ids.end(), [&](std::uint64_t id) { return painter->overlay.has_texture(id); });
    };
    const auto none_held = [&](const std::set<std::uint64_t>& ids) {
        return std::none_of(ids.begin(), ids.end(), [&](std::uint64_t id) { return painter->overlay.has_texture(id); });
    };
    paint(640, 480, title);
    const std::set<std::uint64_t> first = glyphs();
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(held(first));
    EXPECT_EQ(painter->text_size, (std::pair<std::uint32_t, std::uint32_t>{640, 480}));
    // An unchanged count after the same screen is painted again shows that the text renderer had
    // nothing new to make.
    const std::size_t cached = painter->text.cached();

    paint(640, 480, title);
    EXPECT_EQ(glyphs(), first);
    EXPECT_EQ(painter->text.cached(), cached);

    // 1024 x 600 shows the screen at 800 x 600 pixels.
    paint(1024, 600, title);
    // The screen keeps its 4:3 shape inside the target: 600 high allows 600 x 4 / 3 = 800 wide,
    // which is less than 1024. Glyphs are made for that size and not for the target's.
    const std::set<std::uint64_t> second = glyphs();
    EXPECT_EQ(painter->text_size, (std::pair<std::uint32_t, std::uint32_t>{800, 600}));
    ASSERT_FALSE(second.empty());
    EXPECT_TRUE(held(second));
    // The pictures of the old size must leave the overlay, or each change of size would add
    // another set.
    EXPECT_TRUE(none_held(first));

    paint(640, 480, title);
    // Going back gives the very same ids, so an id depends on the glyph and its size and not on
    // when it was made.
    EXPECT_EQ(glyphs(), first);
    EXPECT_TRUE(held(first));
    EXPECT_TRUE(none_held(second));
    EXPECT_EQ(painter->text_size, (std::pair<std::uint32_t, std::uint32_t>{640, 480}));
}

TEST_F(PainterGpu, ARunIsPlacedAgainWhenItsTextOrPlaceChanges) {
    const std::array<float, 4> span{0, 0, 512, 512};
    // Copies the glyph quads out, because the list that `front_quads` returns is overwritten by
    // the next call. Sprites are left out by looking the texture up in the painter's glyph set.
    const auto glyph_quads = [&](const zvk_vrell::draw::DrawList& list) {
        std::vector<OverlayQuad> out;
        for (const OverlayQuad& q : painter->front_quads(gpu, list, flow->host, *disc, span, {640, 480}))
            if (painter->glyphs.contains(q.texture)) out.push_back(q);
        return out;
    };
    const auto first = glyph_quads(title);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(glyph_quads(title).size(), first.size());

    // Moved 40 units to the right: every glyph moves with it.
    zvk_vrell::draw::DrawList moved = title;
    // The origin is part of a run's key, so the moved run may not be answered with the old places.
    // At 640 pixels over 512 units the move is 40 x 1.25 = 50 whole pixels.
    moved.texts[0].pos[0] += 40;
    const auto shifted = glyph_quads(moved);
    ASSERT_EQ(shifted.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_NEAR(shifted[i].corners[0].pos[0], first[i].corners[0].pos[0] + 40, 0.5f) << i;

    // Another text in the same object: placed anew, with its own glyphs.
    zvk_vrell::frontend::FrontEnd& host = flow->host;
    const zvk_vrell::layer::Object& object = host.objects[title.texts[0].object];
    const std::u16string longer = u"Press start to play";
    // The override replaces the words while the object, font and origin stay as they were, so the
    // characters alone must make this a different run.
    host.overrides[{host.layer_key(object), object.id}] = zvk_vrell::text::Units(longer.begin(), longer.end());
    zvk_vrell::draw::DrawList again = title;
    // The run has its own length, and a count left at the 11 units of "Press start" would cut the
    // new text of 19 units back to the old one.
    again.texts[0].count = static_cast<std::uint16_t>(longer.size());
    EXPECT_GT(glyph_quads(again).size(), first.size());
}

TEST_F(PainterGpu, DroppedPicturesAreForgottenAndUploadedAgainWhenDrawn) {
    paint(320, 240, title);
    std::vector<std::string> keys;
    for (const auto& sprite : title.sprites) keys.push_back(disc->keyed_texture(sprite.tex).value().first);
    for (const std::string& key : keys) ASSERT_TRUE(painter->overlay.has_texture(zvk_game::fe::hash(key))) << key;

    // Dropping only tells the disc assets. The overlay still holds the pictures until the painter
    // reads the drop log in its next paint.
    for (const std::string& key : keys) disc->drop_texture(key);
    // An empty list draws none of the pictures, so the forgetting shows by itself; painting the
    // title here would upload them again at once.
    paint(320, 240, {});
    for (const std::string& key : keys) EXPECT_FALSE(painter->overlay.has_texture(zvk_game::fe::hash(key))) << key;
    // The cursor stands at the end of the log, so the next paint does not drop the fresh uploads
    // for the same old entries.
    EXPECT_EQ(painter->disc_cursor, disc->drop_log.size());

    paint(320, 240, title);
    for (const std::string& key : keys) EXPECT_TRUE(painter->overlay.has_texture(zvk_game::fe::hash(key))) << key;
}

TEST_F(PainterGpu, AnEmptyListClearsToTransparentBlack) {
    // The default list has no camera either, so not even the alpha-clear quad is counted.
    const Painted p = paint(64, 48, {});
    EXPECT_EQ(p.quads, 0u);
    for (std::size_t i = 0; i < p.rgba.size(); ++i) ASSERT_EQ(p.rgba[i], 0) << i;
}

// Writes the four values in the order given, without knowing which channel each one is; the
// picture's `Order` decides that.
std::vector<std::uint8_t> solid(std::uint32_t w, std::uint32_t h, Rgba c) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t i = 0; i < w * h; ++i)
        for (int k : c) out.push_back(static_cast<std::uint8_t>(k));
    return out;
}

TEST_F(PainterGpu, AMovieIsFittedWithBlackBarsAndItsChannelOrderHeld) {
    const auto white = solid(4, 4, {255, 255, 255, 255});
    // The picture only borrows the bytes, so the vector has to outlive it.
    const MoviePicture picture{white, 4, 4, MoviePicture::Order::Rgba};
    // The scale is the smaller of 1600 / 640 = 2.5 and 900 / 480 = 1.875, giving 1200 x 900. The
    // 400 columns left over make two bars, 0 to 199 and 1400 to 1599. The shape comes from the
    // movie size, not from the 4 x 4 picture.
    const Painted p = movie(1600, 900, std::array<std::uint32_t, 2>{640, 480}, &picture);
    // The quad writes its alpha of 0.5 as it is; the bars keep the clear's.
    const Rgba black{0, 0, 0, 255}, full{255, 255, 255, 128};
    for (const std::uint32_t y : {0u, 450u, 899u}) {
        EXPECT_EQ(p.at(0, y), black);
        EXPECT_EQ(p.at(199, y), black);
        EXPECT_EQ(p.at(200, y), full);
        EXPECT_EQ(p.at(1399, y), full);
        EXPECT_EQ(p.at(1400, y), black);
        EXPECT_EQ(p.at(1599, y), black);
    }
    // Blue, green, red, alpha bytes: the blue picture of an HD movie.
    const auto bgra = solid(4, 4, {255, 0, 0, 255});
    const MoviePicture blue{bgra, 4, 4, MoviePicture::Order::Bgra};
    // Without a movie size there are no bars. The same bytes read as Rgba below must come out red.
    EXPECT_EQ(movie(64, 48, std::nullopt, &blue).at(32, 24), (Rgba{0, 0, 255, 128}));
    const MoviePicture red{bgra, 4, 4, MoviePicture::Order::Rgba};
    EXPECT_EQ(movie(64, 48, std::nullopt, &red).at(32, 24), (Rgba{255, 0, 0, 128}));
    // No picture: the last one again.
    EXPECT_EQ(movie(64, 48, std::nullopt, nullptr).at(32, 24), (Rgba{255, 0, 0, 128}));
}

TEST_F(PainterGpu, AMovieSizeWithASideOfZeroCoversTheWholeTarget) {
    const auto white = solid(2, 2, {255, 255, 255, 255});
    const MoviePicture picture{white, 2, 2, MoviePicture::Order::Rgba};
    // Such a size has no usable aspect, whichever side is 0, and counts as no size at all.
    for (const std::array<std::uint32_t, 2> size : {std::array<std::uint32_t, 2>{640, 0}, {0, 480}, {0, 0}}) {
        const Painted p = movie(160, 90, size, &picture);
        for (std::uint32_t y = 0; y < 90; ++y)
            for (std::uint32_t x = 0; x < 160; ++x)
                ASSERT_EQ(p.at(x, y), (Rgba{255, 255, 255, 128})) << size[0] << "x" << size[1] << " at " << x << "," << y;
    }
}

TEST_F(PainterGpu, ATargetNeverGivenAMoviePictureStaysBlack) {
    // A picture shorter than its size says is not taken either.
    const std::vector<std::uint8_t> short_bytes(4 * 4 * 4 - 1, 255);
    const MoviePicture broken{short_bytes, 4, 4, MoviePicture::Order::Rgba};
    // One painter serves both rounds, and neither gives it a picture it could show again. The cast
    // gives both entries of the list the same type.
    for (const MoviePicture* picture : {static_cast<const MoviePicture*>(nullptr), &broken}) {
        // Movie and target have the same shape, so there would be no bars: a black pixel means
        // that no picture was drawn.
        const Painted p = movie(64, 48, std::array<std::uint32_t, 2>{64, 48}, picture);
        for (std::uint32_t y = 0; y < 48; ++y)
            for (std::uint32_t x = 0; x < 64; ++x) ASSERT_EQ(p.at(x, y), (Rgba{0, 0, 0, 255})) << x << "," << y;
    }
}

}  // namespace
