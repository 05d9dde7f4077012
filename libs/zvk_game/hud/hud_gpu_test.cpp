/*
 * Runs the HUD against a real GPU device, with game files written to a temporary folder. Each test
 * fills that folder, opens a file system on it and asks the HUD for textures, colours or a whole
 * frame of quads. Quads are checked as data, by count, position and colour, and in two tests also
 * drawn over black and compared with golden images. Printed messages are captured as well, since
 * reporting a failure exactly once is part of what is tested. The HUD's caches last for a whole
 * test, so the order of requests decides ids and messages.
 */
#include "zvk_game/hud/hud.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu/test_fixture.hpp"
#include "testing/fsh_writer.hpp"
#include "testing/game_data/game_data.hpp"
#include "testing/render_fixture.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_formats/fsh.hpp"
#include "zvk_hud/built_in.hpp"
#include "zvk_hud/frame.hpp"

namespace {

namespace fs = std::filesystem;
using namespace zvk_game::hud;
using zvk_render::overlay::OverlayQuad;

using Rgba = std::array<std::uint8_t, 4>;

// An FSH file holding one w x h image of a single colour. The format stores blue first, so red and
// blue change places on the way in.
std::vector<std::uint8_t> solid(std::uint16_t w, std::uint16_t h, Rgba c) {
    std::vector<std::uint8_t> bgra;
    for (int i = 0; i < w * h; ++i) bgra.insert(bgra.end(), {c[2], c[1], c[0], c[3]});
    return zvk_testing::write_fsh({{"t", {zvk_testing::fsh_pixels(zvk_formats::fsh::kDirect32, w, h, {bgra})}}});
}

// Holds everything a frame needs: the data folder, the GPU, the overlay, a match and one HUD whose
// caches start empty in each test.
class HudGpuTest : public gpu::testing::GpuTest {
protected:
    zvk_testing::TempDir data;
    zvk_testing::TempDir library;
    zvk_testing::ScopedEnv env;
    zvk_render::Gpu gpu;
    std::optional<zvk_render::overlay::Overlay> overlay;
    zvk_sim::world::Match match{zvk_sim::console::Console{}, 1};
    Hud hud;

    void SetUp() override {
        GpuTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // looked for here before the device is used.
        if (HasFatalFailure()) return;
        gpu = zvk_render::Gpu{gpu::Instance{}, adapter(), device, queue};
        overlay = zvk_render::overlay::Overlay::create(device, gpu::TextureFormat::Rgba8Unorm);
        // Keeps the scenes independent of the machine: the library is an empty temporary folder,
        // and with ZVK_HUD_SCENES unset scene_path() can't pick up a folder from the developer's
        // environment.
        env.set("ZVK_LIBRARY", library.path().string());
        env.set("ZVK_PROFILE", std::nullopt);
        env.set("ZVK_HUD_SCENES", std::nullopt);
    }
    void TearDown() override {
        // What was made from the device is let go before the base class tears down.
        overlay.reset();
        gpu = zvk_render::Gpu{};
        GpuTest::TearDown();
    }

    zvk_assets::vfs::Vfs open() {
        auto vfs = zvk_assets::vfs::Vfs::open(data.path());
        EXPECT_TRUE(vfs) << vfs.error().text();
        return std::move(*vfs);
    }
    void game_data() { ASSERT_TRUE(zvk_testing::game_data::write_all(data.path())); }

    // One frame's quads and what it printed.
    std::pair<std::vector<OverlayQuad>, std::string> frame(const zvk_assets::vfs::Vfs& vfs, const Inputs& in,
                                                           std::array<float, 4> span = {0, 0, 640, 480},
                                                           std::uint32_t w = 640, std::uint32_t h = 480) {
        // Only the quads() call is captured, so the returned text is exactly what that frame
        // printed.
        testing::internal::CaptureStderr();
        auto quads = hud.quads(gpu, *overlay, vfs, match, in, w, h, span);
        return {std::move(quads), testing::internal::GetCapturedStderr()};
    }

    // The quads drawn over black, as RGBA bytes.
    std::vector<std::uint8_t> drawn(const std::vector<OverlayQuad>& quads, std::uint32_t w, std::uint32_t h) {
        // The span equals the target in pixels, so quads built for a span of the same size land on
        // matching pixels.
        overlay->set_span(gpu, {0, 0, static_cast<float>(w), static_cast<float>(h)});
        const auto target = zvk_render::overlay::OverlayTarget::create(device, w, h);
        overlay->draw(gpu, target.view, std::array<double, 4>{0, 0, 0, 1}, quads);
        auto pixels = target.read_rgba(gpu);
        EXPECT_TRUE(pixels) << pixels.error();
        // A failed read gives a black image of full size, which keeps the pixel lookups of the
        // callers in bounds after the failure is recorded.
        return pixels ? std::move(*pixels) : std::vector<std::uint8_t>(std::size_t{w} * h * 4);
    }

    // Picks the quads of one texture by id. Asking for a name the HUD hasn't met loads it and may
    // print, so this runs outside frame()'s capture. A failed texture still has an id, but no quad
    // carries it, and the result is empty.
    std::vector<OverlayQuad> with_texture(const std::vector<OverlayQuad>& quads, std::string_view name,
                                          const zvk_assets::vfs::Vfs& vfs) {
        const TextureEntry entry = hud.texture(gpu, *overlay, vfs, name);
        std::vector<OverlayQuad> out;
        for (const OverlayQuad& q : quads)
            if (q.texture == entry.id) out.push_back(q);
        return out;
    }
};

// Five names cover both outcomes: two good files, one absent, one cut off after its first four
// bytes and one too large for the device.
TEST_F(HudGpuTest, TexturesGetIdsInTheOrderFirstAskedAndFailuresPrintOnce) {
    data.write("root/HUD/a.fsh", solid(2, 2, {255, 0, 0, 255}));
    data.write("teams/X/bar.fsh", solid(2, 2, {0, 255, 0, 255}));
    data.write("root/HUD/broken.fsh", std::string_view("SHPI"));
    // 65535 is the most a 16-bit width can hold. The file itself decodes, so this reaches the size
    // check and not the load error.
    data.write("root/HUD/wide.fsh", solid(65535, 1, {0, 0, 255, 255}));
    const auto vfs = open();
    testing::internal::CaptureStderr();
    const TextureEntry a = hud.texture(gpu, *overlay, vfs, "a");
    const TextureEntry missing = hud.texture(gpu, *overlay, vfs, "missing");
    const TextureEntry bar = hud.texture(gpu, *overlay, vfs, "teams/X/bar");
    const TextureEntry broken = hud.texture(gpu, *overlay, vfs, "broken");
    const TextureEntry wide = hud.texture(gpu, *overlay, vfs, "wide");
    const std::string first = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(a.found);
    // This is 2 to the power of 60, the value of first_texture_id: the first name asked for gets
    // the first id.
    EXPECT_EQ(a.id, 1152921504606846976u);
    EXPECT_FALSE(missing.found);
    // The failure uses up an id, which is why the next good texture is at + 2.
    EXPECT_EQ(missing.id, a.id + 1);
    EXPECT_TRUE(bar.found);
    EXPECT_EQ(bar.id, a.id + 2);
    EXPECT_FALSE(broken.found);
    EXPECT_FALSE(wide.found) << "wider than any GPU texture";
    EXPECT_TRUE(overlay->has_texture(a.id) && overlay->has_texture(bar.id));
    EXPECT_FALSE(overlay->has_texture(missing.id) || overlay->has_texture(broken.id));
    const auto not_found = zvk_assets::vfs::Error::not_found("root/HUD/missing.fsh").text();
    // The messages come in the order of the requests. For the broken file only the path is
    // checked, leaving the decoder's wording free.
    EXPECT_EQ(first.rfind("root/HUD/missing.fsh: " + not_found + "\nroot/HUD/broken.fsh: ", 0), 0u) << first;
    EXPECT_NE(first.find("\nroot/HUD/wide.fsh: 65535 x 1 pixels do not fit a GPU texture\n"), std::string::npos) << first;

    // The second round is answered from the cache, for the failed name as for the good one: same
    // ids, no output.
    testing::internal::CaptureStderr();
    EXPECT_EQ(hud.texture(gpu, *overlay, vfs, "missing").id, missing.id);
    EXPECT_EQ(hud.texture(gpu, *overlay, vfs, "a").id, a.id);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// An empty capture proves that every texture the two scenes ask for exists in the synthetic data,
// and the counts catch a record that is dropped or added.
TEST_F(HudGpuTest, TheSyntheticGameDataDrawsBothScenesWithoutAMissingTexture) {
    game_data();
    const auto vfs = open();
    match.teams[0].human = true;
    const auto [quads, printed] = frame(vfs, {{"England", "France"}, {}, std::nullopt});
    EXPECT_EQ(printed, "");
    // Each side's box fill, frame, Whisket and three digits, and the home
    // cards; empty power bars draw nothing.
    EXPECT_EQ(quads.size(), 15u);
    for (const OverlayQuad& q : quads) {
        EXPECT_EQ(q.blend, 2);
        EXPECT_TRUE(overlay->has_texture(q.texture));
    }
    const std::vector<std::uint32_t> results{3, 2};
    // The same HUD switches scene as soon as the inputs hold a challenge; textures loaded for the
    // match frame stay cached.
    const auto [chal, chal_printed] = frame(vfs, {{"England", "France"}, {}, Challenge{1, 30, true, results}});
    EXPECT_EQ(chal_printed, "");
    // Ten buttons, three clock digits, one countdown digit.
    EXPECT_EQ(chal.size(), 14u);
    if (const auto problem = zvk_render::testing::match_golden("hud_challenge", 640, 480, drawn(chal, 640, 480)))
        ADD_FAILURE() << *problem;
}

TEST_F(HudGpuTest, RecordsOfAMissingTextureAreDroppedInEveryFrameReportedOnce) {
    game_data();
    // Removed before the first frame, because the HUD would otherwise have the texture cached.
    fs::remove(data.path() / "root/HUD/topbar.fsh");
    const auto vfs = open();
    const Inputs in{{"England", "France"}, {}, std::nullopt};
    const auto [first, printed] = frame(vfs, in);
    EXPECT_EQ(printed.rfind("root/HUD/topbar.fsh: ", 0), 0u) << printed;
    // The first newline is also the last character, so exactly one line was printed however many
    // records use the texture.
    EXPECT_EQ(printed.find('\n'), printed.size() - 1) << printed;
    const auto [second, again] = frame(vfs, in);
    EXPECT_EQ(again, "");
    // Dropping is the same in each frame: the second one is neither shorter nor longer, though it
    // reports nothing.
    EXPECT_EQ(second.size(), first.size());
    EXPECT_TRUE(with_texture(second, "topbar", vfs).empty());
    // Other textures are unaffected, even one whose name begins the same way.
    EXPECT_FALSE(with_texture(second, "topbar_white_alpha", vfs).empty());
}

TEST_F(HudGpuTest, RingsNeedTheirTextureAndMapFromDesignUnitsIntoTheSpan) {
    // The colour comes first, then the centre and the radius in 640 x 480 design units. The 3 is
    // there to reach the cap on colour.
    const std::vector<Ring> rings{{{1, 0.4f, 3, 0.8f}, 320, 240, 20}};
    const Inputs in{{"England", "France"}, rings, std::nullopt};
    {
        // Without the file the frame still succeeds and just has no ring quads.
        const auto vfs = open();
        const auto [quads, printed] = frame(vfs, in);
        EXPECT_TRUE(with_texture(quads, ring_texture, vfs).empty());
    }
    data.write("stadium/chal_01/fx/pass_ring.fsh", solid(4, 4, {255, 255, 255, 255}));
    // The old HUD remembers the ring texture as missing and would never look again, so a new one
    // takes its place once the file exists.
    Hud fresh;
    hud = std::move(fresh);
    const auto vfs = open();
    // The span is 1280 x 960 and doesn't start at zero, so a lost offset and a wrong scale would
    // both show up in the corners.
    const auto [quads, printed] = frame(vfs, in, {100, 50, 1380, 1010}, 1280, 960);
    const auto ring = with_texture(quads, ring_texture, vfs);
    ASSERT_EQ(ring.size(), 1u);
    const OverlayQuad& q = ring[0];
    // (300, 220) to (340, 260) at two span units a design unit, from (100, 50).
    EXPECT_EQ(q.corners[0].pos, (std::array<float, 2>{700, 490}));
    EXPECT_EQ(q.corners[1].pos, (std::array<float, 2>{780, 490}));
    EXPECT_EQ(q.corners[2].pos, (std::array<float, 2>{700, 570}));
    EXPECT_EQ(q.corners[3].pos, (std::array<float, 2>{780, 570}));
    EXPECT_EQ(q.corners[0].uv, (std::array<float, 2>{0, 0}));
    EXPECT_EQ(q.corners[3].uv, (std::array<float, 2>{1, 1}));
    EXPECT_EQ(q.corners[0].colour, (std::array<float, 4>{0.5f, 0.2f, 1, 0.4f}));
    EXPECT_EQ(q.key, 50u);
    EXPECT_EQ(q.blend, 2);
}

// England has a bar to take a colour from and Wales has none, which puts both cases into one
// frame.
TEST_F(HudGpuTest, TeamColoursComeFromTheBarAndGreyWithoutOne) {
    game_data();
    const auto vfs = open();
    testing::internal::CaptureStderr();
    // A team without a bar gives an empty colour and no message, unlike a texture that fails to
    // load.
    EXPECT_FALSE(hud.team_colour(vfs, "Wales"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // Empty power bars draw no bar, so no frame asks for the missing one.
    const auto [quads, printed] = frame(vfs, {{"England", "Wales"}, {}, std::nullopt});
    EXPECT_EQ(printed, "");
    auto fills = with_texture(quads, "topbar_white_alpha", vfs);
    ASSERT_EQ(fills.size(), 2u);
    // Puts the left fill first, so the checks below don't depend on the order in which the scene
    // emits its draws.
    if (fills[0].corners[0].pos[0] > fills[1].corners[0].pos[0]) std::swap(fills[0], fills[1]);
    const auto near = [](std::array<float, 4> got, std::array<float, 4> want) {
        for (int c = 0; c < 4; ++c)
            if (std::abs(got[c] - want[c]) > 1e-6f) return false;
        return true;
    };
    // Quads carry half the colour with alpha unchanged: England's bar gives (0.8, 0.4, 0) and the
    // fallback grey is 0.5, seen here as 0.25.
    EXPECT_TRUE(near(fills[0].corners[0].colour, {0.4f, 0.2f, 0, 1}));
    EXPECT_TRUE(near(fills[1].corners[0].colour, {0.25f, 0.25f, 0.25f, 1}));
}

// Checks that drawn pixels fall where the scene places the scores and that the middle of the
// picture stays free for the world.
TEST_F(HudGpuTest, ScoresDrawInsideTheirRectanglesOverTheWorld) {
    game_data();
    const auto vfs = open();
    match.teams[0].score = 10;
    match.teams[1].score = 40;
    match.power_bar.main = {0.5, 0.3};
    const auto [quads, printed] = frame(vfs, {{"England", "France"}, {}, std::nullopt});
    EXPECT_EQ(printed, "");

    constexpr std::uint32_t w = 640, h = 480;
    const std::vector<std::uint8_t> pixels = drawn(quads, w, h);
    const auto at = [&](std::uint32_t x, std::uint32_t y) { return &pixels[(std::size_t{y} * w + x) * 4]; };
    // The target is cleared to black, so any colour above zero means that a quad touched the
    // pixel. Alpha is left out because the clear colour already sets it to 1.
    const auto lit = [&](std::uint32_t x, std::uint32_t y) { return at(x, y)[0] + at(x, y)[1] + at(x, y)[2] > 0; };

    // Where the scene puts the two scores, evaluated on the CPU.
    const zvk_hud::Scene scene = zvk_hud::Scene::from_ron(*zvk_hud::built_in("match")).value();
    // Uses the match that was drawn but no team colours, since only the rectangles matter here.
    // The window is the size of the target, so they can be read as pixel coordinates.
    const auto values = match_values(scene, match, {"England", "France"}, {});
    const zvk_hud::Frame evaluated = scene.evaluate({w, h}, values, false);
    int scores = 0;
    for (const zvk_hud::Placed& p : evaluated.placed) {
        if (scene.get(p.path)->name != "Score") continue;
        ++scores;
        int inside = 0;
        // The edges are cut down to whole pixels, with the right and bottom ones excluded.
        for (auto y = static_cast<std::uint32_t>(p.rect[1]); y < static_cast<std::uint32_t>(p.rect[3]); ++y)
            for (auto x = static_cast<std::uint32_t>(p.rect[0]); x < static_cast<std::uint32_t>(p.rect[2]); ++x)
                inside += lit(x, y);
        EXPECT_GT(inside, 100) << "score " << scores;
    }
    EXPECT_EQ(scores, 2);
    // The 80 x 80 block around the centre has to stay black. ASSERT stops at the first lit pixel,
    // where EXPECT could report thousands.
    for (std::uint32_t y = 200; y < 280; ++y)
        for (std::uint32_t x = 280; x < 360; ++x) ASSERT_FALSE(lit(x, y)) << x << ", " << y;

    if (const auto problem = zvk_render::testing::match_golden("hud_match", w, h, pixels)) ADD_FAILURE() << *problem;
}

}  // namespace
