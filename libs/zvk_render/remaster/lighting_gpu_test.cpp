// The remastered look on the software driver with the validation layer:
// pixels against CPU transcriptions of the per-pixel formulas.

#include "zvk_render/remaster/lighting.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "testing/fsh_writer.hpp"
#include "testing/model_builder.hpp"
#include "testing/render_fixture.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_formats/fsh.hpp"

namespace zvk_render::testing {
namespace {

namespace models = zvk_testing::models;
using zvk_assets::model::Model;
using zvk_testing::models::RGBA;
using C3 = std::array<double, 3>;

// Builds a bank holding one 32-bit image named "img". The RGBA colours are stored as B, G, R, A,
// row by row, and repeat when there are fewer than w x h of them: one colour fills an image of
// whatever size. The list must not be empty, since the index is taken modulo its length.
std::vector<std::uint8_t> bank(std::uint16_t w, std::uint16_t h, const std::vector<RGBA>& colours) {
    std::vector<std::uint8_t> bgra;
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i) {
        const RGBA& c = colours[i % colours.size()];
        bgra.insert(bgra.end(), {c[2], c[1], c[0], c[3]});
    }
    return zvk_testing::write_fsh({{"img", {zvk_testing::fsh_pixels(zvk_formats::fsh::kDirect32, w, h, {bgra})}}});
}

// The look's own display curve is a plain 2.2 power, not the piecewise sRGB curve. The floor at 0
// matters because `pow` of a negative base with a fractional exponent gives NaN.
double dec(double v) { return std::pow(std::max(v, 0.0), 2.2); }
double enc(double v) { return std::pow(std::max(v, 0.0), 1 / 2.2); }
C3 dec(const C3& c) { return {dec(c[0]), dec(c[1]), dec(c[2])}; }
C3 enc(const C3& c) { return {enc(c[0]), enc(c[1]), enc(c[2])}; }
// The weights add up to 1, so a grey keeps its value: (0.5, 0.5, 0.5) gives 0.5.
double lum(const C3& c) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; }
C3 operator*(const C3& a, const C3& b) { return {a[0] * b[0], a[1] * b[1], a[2] * b[2]}; }
C3 operator*(const C3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
C3 operator+(const C3& a, const C3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
C3 c3(const std::array<float, 3>& c) { return {c[0], c[1], c[2]}; }
// The standard sRGB decoding, as a GPU applies it when an sRGB view is sampled. It is close to
// `dec` but not equal: byte 128 gives about 0.216 here and about 0.220 through `dec`, so the two
// are not interchangeable.
double srgb_linear(int byte) {
    const double v = byte / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Composite steps 6 to 9 (grade, tone mapping, display values, vignette)
// of a linear colour at pixel (x, y) of `rect`: the display value.
C3 graded(C3 c, const remaster::Settings& s, double x, double y, const Rect& rect) {
    const double t = s.temperature;
    // Temperature trades red against blue and leaves green alone: 0.3 scales red by 1.075 and blue
    // by 0.925.
    c = c * s.exposure * C3{1 + 0.25 * t, 1, 1 - 0.25 * t} * c3(s.tint);
    const double l = lum(c);
    // Moves the channels away from or towards their luminance: 0 gives grey, 1 changes nothing.
    // Above 1 a channel can fall below 0, and the floor keeps the next step's `pow` defined.
    for (double& v : c) v = std::max(l + (v - l) * s.saturation, 0.0);
    // Contrast turns about 0.18, which maps to itself. With 1.2, a value of 0.36 becomes 0.18 x
    // 2^1.2, about 0.414. The floor of 0.01 keeps the exponent above 0; at exactly 0 even black
    // would come out as 0.18.
    for (double& v : c) v = 0.18 * std::pow(v / 0.18, std::max<double>(s.contrast, 0.01));
    const double peak = std::max({c[0], c[1], c[2]});
    // Colours whose largest channel is under 0.76 skip the tone mapping. Above it the peak is
    // compressed towards 1 without reaching it: a peak of 0.76 stays 0.76, so there is no step at
    // the threshold, and 1.76 becomes about 0.954.
    if (peak >= 0.76) {
        const double d = 0.24;
        const double new_peak = 1 - d * d / (peak + d - 0.76);
        // All channels scale by one factor, which keeps the hue while the peak comes down.
        c = c * (new_peak / peak);
        // The more the peak was compressed, the more the colour is mixed towards white at the new
        // peak. For a peak of 1.76 the mix is about 0.11; at 0.76 it is 0. The largest channel
        // already equals `new_peak` and does not move.
        const double g = 1 - 1 / (0.15 * (peak - new_peak) + 1);
        for (double& v : c) v = v + (new_peak - v) * g;
    }
    C3 v = enc(c);
    for (int k = 0; k < 3; ++k) {
        // From here on the values are display values. Lift is where 0 lands and gain is where 1
        // lands; gamma then bends what lies between, with a floor that keeps the division away
        // from zero.
        v[k] = v[k] * (s.gain[k] - s.lift[k]) + s.lift[k];
        v[k] = std::pow(std::max(v[k], 0.0), 1 / std::max<double>(s.gamma[k], 0.01));
    }
    // Position is taken at the pixel's centre, relative to the middle of the rectangle, so each
    // rectangle has its own vignette.
    const double ux = (x + 0.5 - rect[0]) / rect[2] - 0.5;
    const double uy = (y + 0.5 - rect[1]) / rect[3] - 0.5;
    // Scaling x by the aspect ratio makes the falloff round in pixels. Darkening starts at e =
    // 0.3, which is 0.375 of the height from the centre. In a square's corner e is about 0.566, k
    // about 0.53 and `smooth` about 0.55, so a vignette of 0.5 takes off some 27 percent.
    const double e = 0.8 * std::hypot(ux * rect[2] / rect[3], uy);
    const double k = std::clamp((e - 0.3) / 0.5, 0.0, 1.0);
    const double smooth = k * k * (3 - 2 * k);
    for (double& c2 : v) c2 = std::clamp(c2 * (1 - s.vignette * smooth), 0.0, 1.0);
    return v;
}

// Fixture for comparing drawn pixels with the formulas above. A test calls `remastered` first,
// since uploading, target creation and the expected values all read the current renderer. `upload`
// then supplies models, `draw` returns the picture's bytes, and `expect_shown` compares a pixel
// with a value that usually comes from `through`.
class LightingTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // A failed ASSERT in the base class returns from that function alone, so without this
        // check the setup would go on with a half-made fixture.
        if (HasFatalFailure()) return;
        data_dir.write("base.fsh", bank(1, 1, {{200, 100, 50, 255}}));
        data_dir.write("light.fsh", bank(1, 1, {{128, 192, 255, 255}}));
        // Opaque and fully transparent texels sit on opposite diagonals, so an alpha test removes
        // exactly half of the image.
        data_dir.write("fence.fsh", bank(2, 2, {{250, 250, 250, 255}, {250, 0, 0, 0}, {250, 0, 0, 0}, {250, 250, 250, 255}}));
        auto vfs = zvk_assets::vfs::Vfs::open(data_dir.path());
        ASSERT_TRUE(vfs) << vfs.error().text();
        data_vfs = std::move(*vfs);
        // Errors no scope catches fail the test.
        device.on_uncaught_error([](const gpu::Error& e) { ADD_FAILURE() << "uncaught GPU error: " << e.text(); });
    }

    // Members are destroyed only after TearDown has run, so the models and textures are released
    // by hand to go before the base class tears down its own state.
    void TearDown() override {
        uploaded.clear();
        colour = {};
        depth = {};
        depth_texture = {};
        RenderTest::TearDown();
    }

    // Drops the models and the colour target of an earlier renderer, so pointers from `upload` end
    // here. Clearing `colour` also forces `draw` to make a target in the new format; at an
    // unchanged size it would otherwise reuse the old one. Fog and occlusion start at 0 so that
    // the expected colours need no terms for them.
    Renderer& remastered(gpu::TextureFormat format) {
        uploaded.clear();
        colour = {};
        Renderer& r = make_renderer(format);
        r.remastered = true;
        r.look.fog_density = 0;
        r.look.ao_strength = 0;
        return r;
    }

    // The model is owned by `uploaded` through a unique_ptr, so the returned address survives
    // later uploads growing the vector. A failed upload is recorded as a test failure and leaves
    // an empty model in place, which keeps the pointer valid and `last` in step.
    const GpuModel* upload(const Model& model) {
        auto made = renderer->upload_model(gpu, *data_vfs, model);
        EXPECT_TRUE(made) << made.error();
        uploaded.push_back(std::make_unique<GpuModel>(made ? std::move(*made) : GpuModel{}));
        return uploaded.back().get();
    }
    // The model uploaded most recently; needs at least one. Calls that change a model through it
    // must come before the next `upload`.
    GpuModel& last() { return *uploaded.back(); }

    // Uses the renderer's target format, so a renderer must exist. Also sets the `width` and
    // `height` that `pixel`, `shown` values and `draw`'s size check rely on.
    void make_targets(std::uint32_t w, std::uint32_t h) {
        colour = device.create_texture({"target", {w, h, 1}, 1, 1, gpu::TextureDimension::D2, renderer->target_format,
                                        gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
        // Copyable, so the occlusion tests can read the depth back.
        depth_texture = device.create_texture({"depth", {w, h, 1}, 1, 1, gpu::TextureDimension::D2,
                                               gpu::TextureFormat::Depth32Float,
                                               gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::TextureBinding |
                                                   gpu::TextureUsage::CopySrc});
        depth = depth_texture.create_view();
        width = w;
        height = h;
    }

    // Draws into the targets (made anew when the size differs) and reads the colour back.
    std::vector<std::uint8_t> draw(const std::vector<const GpuModel*>& list, std::uint32_t w = 64,
                                   std::uint32_t h = 64, std::optional<Rect> rect = std::nullopt, bool clear = true) {
        // At an unchanged size the textures are kept with their contents. Tests that draw with
        // `clear` off, or into half of the picture, depend on this.
        if (!colour.is_valid() || width != w || height != h) make_targets(w, h);
        renderer->draw_rect(gpu, colour.create_view(), depth, rect.value_or(Rect{0, 0, w, h}), clear, camera, list);
        auto bytes = read_texture(gpu, colour, w, h);
        EXPECT_TRUE(bytes) << bytes.error();
        // A failed read gives an empty vector, on which the checked access in `pixel` throws
        // instead of reading past the end.
        return bytes ? *bytes : std::vector<std::uint8_t>{};
    }

    // Rows are tightly packed with 4 bytes a pixel, using the width of the latest targets. At
    // width 64, pixel (16, 32) starts at byte (32 x 64 + 16) x 4 = 8256. Bytes kept from a draw of
    // another width would be indexed wrongly.
    RGBA pixel(const std::vector<std::uint8_t>& bytes, std::uint32_t x, std::uint32_t y) const {
        const std::size_t i = (std::size_t{y} * width + x) * 4;
        return {bytes.at(i), bytes.at(i + 1), bytes.at(i + 2), bytes.at(i + 3)};
    }

    // The displayed bytes of a display value under the renderer's target format.
    std::array<int, 3> shown(const C3& v) const {
        // An sRGB target encodes on write with its own curve, so the display value is first
        // brought back to linear and then put through that curve. A plain target holds the display
        // value itself, scaled to 255.
        const bool srgb = gpu::format_info(renderer->target_format).is_srgb;
        std::array<int, 3> out{};
        for (int k = 0; k < 3; ++k) {
            out[k] = srgb ? srgb_byte(dec(v[k])) : static_cast<int>(std::lround(std::clamp(v[k], 0.0, 1.0) * 255));
        }
        return out;
    }

    // Compares the three colour channels and leaves alpha out. The default tolerance of 2 levels
    // absorbs the difference between double arithmetic here and the GPU's precision and rounding.
    void expect_shown(const RGBA& got, const C3& v, int tolerance = 2) const {
        const auto want = shown(v);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(int{got[k]}, want[k], tolerance) << "channel " << k;
    }

    // A linear colour through the composite at pixel (x, y) of the whole target.
    C3 through(const C3& linear, std::uint32_t x, std::uint32_t y) const {
        // The coordinates matter because the vignette depends on them. Valid for draws that cover
        // the whole target; a partial rectangle has a different centre.
        return graded(linear, renderer->look, x, y, {0, 0, width, height});
    }

    // Sunlight on a surface that faces the sun squarely and lies in no shadow; callers multiply in
    // the cosine.
    C3 sun_colour() const { return c3(renderer->lights.sun.colour) * renderer->look.sun * c3(renderer->look.sun_tint); }

    // World (x, y) of the plane z = 0 spans -2..2 in both directions.
    Camera camera{{0, 0, -10}, {0, 0, 0}, {0, 1, 0}, 2 * std::atan(0.2f), 1.0f, 100.0f};
    zvk_testing::TempDir data_dir;
    std::optional<zvk_assets::vfs::Vfs> data_vfs;
    std::vector<std::unique_ptr<GpuModel>> uploaded;
    gpu::Texture colour;
    gpu::Texture depth_texture;
    gpu::TextureView depth;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// One target that encodes on write and one that does not, so that both branches of `shown` are
// exercised.
const gpu::TextureFormat formats[] = {gpu::TextureFormat::Rgba8UnormSrgb, gpu::TextureFormat::Rgba8Unorm};

// Moves the grading settings off their neutral values together, so that a step left out or done in
// another order shows in the result. Nothing but the clear is drawn, which makes the input colour
// known exactly.
TEST_F(LightingTest, ClearThroughExposureGradeAndToneMapping) {
    for (gpu::TextureFormat format : formats) {
        SCOPED_TRACE(gpu::format_name(format));
        Renderer& r = remastered(format);
        r.look.exposure = 2.5f;
        r.look.temperature = 0.3f;
        r.look.tint = {1.0f, 0.9f, 1.0f};
        r.look.saturation = 0.7f;
        r.look.contrast = 1.2f;
        r.look.lift = {0.02f, 0.0f, 0.01f};
        r.look.gamma = {1.1f, 1.0f, 0.9f};
        r.look.gain = {0.95f, 1.0f, 1.0f};
        r.look.vignette = 0.5f;
        // Neither reaches a pixel where only the clear was drawn.
        r.look.ao_strength = 0.8f;
        r.look.fog_density = 0.05f;
        // A 24 by 16 target is not square, so the vignette's aspect correction takes part in the
        // result.
        const auto bytes = draw({}, 24, 16);
        // The clear colour is given as a display value, while the composite works on linear light.
        const C3 clear = dec(C3{r.clear_colour[0], r.clear_colour[1], r.clear_colour[2]});
        // The first pixel is near the centre, where the vignette is 0; two are opposite corners,
        // where it is strong; at (5, 11) e is about 0.37, just inside the falloff.
        for (auto [x, y] : {std::pair{12u, 8u}, {0u, 0u}, {23u, 15u}, {5u, 11u}}) {
            SCOPED_TRACE(fmt::format("{}, {}", x, y));
            expect_shown(pixel(bytes, x, y), through(clear, x, y));
            EXPECT_EQ(pixel(bytes, x, y)[3], 255);
        }
    }
}

// Puts one material kind in each quarter of the picture and checks the middle of each. World y
// points up and pixel y down, so the quad from (-2, 0) to (0, 2) is the upper left quarter, around
// pixel (16, 16).
TEST_F(LightingTest, StockShadingOfEachMaterialKind) {
    for (gpu::TextureFormat format : formats) {
        SCOPED_TRACE(gpu::format_name(format));
        Renderer& r = remastered(format);
        // Already of unit length. The quads face the camera along -z, which makes the cosine to
        // the sun 0.8.
        r.lights.sun.direction = {0, 0.6f, -0.8f};
        r.look.sun_tint = {1.0f, 0.9f, 0.8f};
        const RGBA tint{230, 200, 180, 255};
        const GpuModel* lit = upload(models::model("lit", {models::old_material("lit", "base.fsh")},
                                                   {models::quad(-2, 0, 0, 2, 0, 0, true, tint)}));
        const GpuModel* stadium = upload(models::model("stadium", {models::old_material("stadium", "base.fsh")},
                                                       {models::quad(0, 0, 2, 2, 0, 0, true, tint)}));
        // Applies to the stadium, the model uploaded last; after the next upload it would change
        // the sky instead.
        r.set_lit(gpu, last(), false);
        const GpuModel* sky = upload(models::model("sky", {models::old_material("sky", "base.fsh")},
                                                   {models::quad(-2, -2, 0, 0, 0, 0, true, tint)}));
        r.set_sky(gpu, last());
        const GpuModel* lightmap = upload(models::model(
            "lightmap", {models::old_material("base", "base.fsh"), models::old_material("light", "light.fsh", 20, 0)},
            {models::quad(0, -2, 2, 0, 0, 0, true, tint), models::quad(0, -2, 2, 0, 0, 1, true, tint)}));
        const auto bytes = draw({lit, stadium, sky, lightmap});

        // The texel as the shader has it: decoded by an sRGB view, else stored.
        const bool srgb_images = gpu::format_info(r.image_format).is_srgb;
        auto albedo_of = [&](RGBA t) {
            C3 out{};
            for (int k = 0; k < 3; ++k) out[k] = srgb_images ? srgb_linear(t[k]) : dec(t[k] / 255.0);
            return out;
        };
        const C3 albedo = albedo_of({200, 100, 50, 255});
        const C3 vc = dec(C3{230 / 255.0, 200 / 255.0, 180 / 255.0});
        const C3 direct = sun_colour() * 0.8;  // facing n . sun, no shadow
        // The quads stand upright, so their normals have no vertical part and the ambient is the
        // even mix of ground and sky.
        const C3 ambient = (c3(r.look.ground) + c3(r.look.sky)) * 0.5;

        // In a lit model the vertex colour tints ambient and sun alike.
        const C3 lit_colour = albedo * ((ambient * vc) + direct * vc);
        expect_shown(pixel(bytes, 16, 16), through(lit_colour, 16, 16));
        // With lighting off the vertex colour stands for light already baked in, so it replaces
        // the ambient and is scaled by `baked`. The sun comes on top, scaled by `baked_sun` and
        // not tinted by the vertex colour.
        const C3 stadium_colour = albedo * (vc * r.look.baked + direct * r.look.baked_sun);
        expect_shown(pixel(bytes, 48, 16), through(stadium_colour, 48, 16));
        // The sky takes neither ambient nor sun, just its own gain.
        const C3 sky_colour = albedo * vc * r.look.sky_gain;
        expect_shown(pixel(bytes, 16, 48), through(sky_colour, 16, 48));
        // The lightmap multiplies its base by decode(2 x stored x vertex colour).
        const C3 stored_light = srgb_images ? enc(albedo_of({128, 192, 255, 255})) : C3{128 / 255.0, 192 / 255.0, 1.0};
        const C3 factor = dec(stored_light * C3{230 / 255.0, 200 / 255.0, 180 / 255.0} * 2.0);
        expect_shown(pixel(bytes, 48, 48), through(lit_colour * factor, 48, 48));
        uploaded.clear();
    }
}

// Follows one `Lighting` from before it exists, through repeated and partial draws, to a change of
// target size.
TEST_F(LightingTest, LifecycleTargetsAndHalves) {
    // Never switched on: never built.
    Renderer& original = make_renderer();
    draw({});
    EXPECT_EQ(original.lighting, nullptr);

    Renderer& r = remastered(gpu::TextureFormat::Rgba8Unorm);
    const GpuModel* plane = upload(models::model("plane", {models::old_material("lit", "base.fsh")},
                                                 {models::quad(-2, -2, 2, 2, 0, 0, true, RGBA{255, 255, 255, 255})}));
    const auto first = draw({plane}, 32, 32);
    ASSERT_NE(r.lighting, nullptr);
    // Kept to compare by address later: a new size must replace the targets and leave the
    // `Lighting` object itself in place.
    const remaster::Lighting* built = r.lighting.get();
    ASSERT_TRUE(r.lighting->targets);
    EXPECT_EQ(r.lighting->targets->size, (std::array<std::uint32_t, 3>{32, 32, 1}));

    // Clear off: a second draw over the first with nothing new keeps the picture.
    EXPECT_EQ(draw({}, 32, 32, std::nullopt, false), first);

    // The left half, then the right half with another clear colour: each
    // leaves the other's pixels as they were.
    r.clear_colour = {0.9, 0.1, 0.1, 1};
    // The right half still shows the plane from `first` here, which is what the loop below
    // compares it with.
    const auto left = draw({}, 32, 32, Rect{0, 0, 16, 32}, true);
    r.clear_colour = {0.1, 0.1, 0.9, 1};
    const auto both = draw({plane}, 32, 32, Rect{16, 0, 16, 32}, true);
    for (std::uint32_t y = 0; y < 32; ++y) {
        for (std::uint32_t x = 0; x < 32; ++x) {
            if (x < 16) {
                // The two branches test different draws: on the left, that drawing the right half
                // changed nothing; on the right, that the earlier left-half draw changed nothing.
                // `both` is not compared on the right, where it was drawn anew.
                ASSERT_EQ(pixel(both, x, y), pixel(left, x, y)) << x << ", " << y;
            } else {
                ASSERT_EQ(pixel(left, x, y), pixel(first, x, y)) << x << ", " << y;
            }
        }
    }
    // The reddish clear really arrived, so the equalities above do not hold merely because no draw
    // had an effect.
    EXPECT_GT(pixel(left, 4, 4)[0], 200);
    // The plane covers the right half, whose clear shows nowhere.
    EXPECT_EQ(pixel(both, 24, 16), pixel(first, 24, 16));

    // Both dimensions change, so the targets have to be made anew.
    draw({}, 48, 16);
    EXPECT_EQ(r.lighting.get(), built);
    EXPECT_EQ(r.lighting->targets->size, (std::array<std::uint32_t, 3>{48, 16, 1}));
}

TEST_F(LightingTest, AnEmptyRectangleStillClearsWhenAsked) {
    Renderer& r = remastered(gpu::TextureFormat::Rgba8Unorm);
    const GpuModel* plane = upload(models::model("plane", {models::old_material("lit", "base.fsh")},
                                                 {models::quad(-2, -2, 2, 2, 0, 0, true, RGBA{255, 255, 255, 255})}));
    r.clear_colour = {0.1, 0.1, 0.9, 1};
    const auto cleared = draw({}, 32, 32);
    const auto drawn = draw({plane}, 32, 32);
    // If the plane looked like the clear, the comparisons below would hold whatever the draws did.
    ASSERT_NE(pixel(drawn, 16, 16), pixel(cleared, 16, 16));
    for (const Rect& empty : {Rect{0, 0, 0, 32}, Rect{0, 0, 32, 0}}) {
        SCOPED_TRACE(::testing::Message() << empty[2] << " by " << empty[3]);
        // Each step leaves state for the next one, so the order counts. This draw puts the plane
        // back into the targets, whatever the previous rectangle left there.
        draw({plane}, 32, 32);
        // Nothing of the caller's picture changes inside an empty rectangle...
        EXPECT_EQ(draw({plane}, 32, 32, empty, true), drawn);
        // ...but the clear reached the picture and depth that a later draw adds to.
        EXPECT_EQ(draw({}, 32, 32, std::nullopt, false), cleared);
        // Without a clear, the empty draw leaves them alone.
        draw({plane}, 32, 32);
        draw({}, 32, 32, empty, false);
        EXPECT_EQ(draw({}, 32, 32, std::nullopt, false), drawn);
    }
}


// Computes colour x param 0 + param 1 on the pixel under it, unfiltered, and keeps alpha. The
// names `PostIn`, `picture` and `param` are not declared here; they have to come from the code a
// pass is compiled with.
const char* const scale_pass = R"(@fragment
fn fs_main(p: PostIn) -> @location(0) vec4<f32> {
    let c = textureLoad(picture, vec2<i32>(floor(p.position.xy)), 0);
    return vec4<f32>(c.rgb * param(0u) + vec3<f32>(param(1u)), c.a);
}
)";
// Valid WGSL whose binding the post pass layout does not hold.
const char* const unbound_pass = R"(@group(1) @binding(0) var<uniform> extra: vec4<f32>;
@fragment
fn fs_main(p: PostIn) -> @location(0) vec4<f32> {
    return extra;
}
)";
// Does not parse, so it is rejected as a shader module. `unbound_pass` gets further and fails when
// its pipeline is made, which takes a different path and prints a different message.
const char* const broken = "@fragment fn fs_main( -> {";

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(LightingTest, PostChainRunsItsPassesInOrder) {
    // Passes that do not commute: doubling (d) and adding 0.1 (a).
    const custom::PostPass double_it{"p:shaders/double.wgsl", scale_pass, {2, 0}};
    // The order shows in the numbers: 0.2 doubled and then raised gives 0.5, raised and then
    // doubled gives 0.6.
    const custom::PostPass add_it{"p:shaders/add.wgsl", scale_pass, {1, 0.1f}};
    const custom::PostPass bad{"p:shaders/bad.wgsl", broken, {}};
    const custom::PostPass unbound{"p:shaders/unbound.wgsl", unbound_pass, {}};
    struct Case {
        std::vector<custom::PostPass> passes;
        std::vector<char> kept;  // the surviving passes' maps, in order
    };
    // The fourth case places failing passes between good ones and repeats one, so survivors must
    // keep their order and their own parameters. The last case has no survivors at all.
    const Case cases[] = {
        {{double_it}, {'d'}},
        {{double_it, add_it}, {'d', 'a'}},
        {{add_it, double_it}, {'a', 'd'}},
        {{add_it, bad, double_it, unbound, add_it}, {'a', 'd', 'a'}},
        {{bad, unbound}, {}},
    };
    for (gpu::TextureFormat format : formats) {
        for (const Case& c : cases) {
            // Each case builds its own lighting, which is slow on the
            // software driver: sRGB for one chain only.
            if (gpu::format_info(format).is_srgb && c.kept.size() != 2) continue;
            SCOPED_TRACE(fmt::format("{} with {} passes", gpu::format_name(format), c.passes.size()));
            Renderer& r = remastered(format);
            // Set before the first draw because the pack's shaders are compiled when `Lighting` is
            // built.
            r.shaders = std::make_shared<const custom::Shaders>(custom::Shaders{{}, c.passes});
            ::testing::internal::CaptureStderr();
            const auto bytes = draw({}, 8, 8);
            // Drawn while standard error is still captured: a failure reported again on the second
            // draw would raise the counts below to 2.
            draw({}, 8, 8);
            const std::string messages = ::testing::internal::GetCapturedStderr();
            // In these cases the broken and the unbound pass appear together or not at all, so one
            // flag serves for both.
            const bool has_bad = std::count_if(c.passes.begin(), c.passes.end(), [](auto& p) { return p.source == broken; });
            EXPECT_EQ(count(messages, "p:shaders/bad.wgsl: "), has_bad ? 1 : 0) << messages;
            EXPECT_EQ(count(messages, "; the pass is left out\n"), has_bad ? 1 : 0) << messages;
            EXPECT_EQ(count(messages, "p:shaders/unbound.wgsl: "), has_bad ? 1 : 0) << messages;
            EXPECT_EQ(count(messages, "; the stock shader draws instead\n"), has_bad ? 1 : 0) << messages;
            // When no pass survives there is no chain, and the picture must equal the plain
            // composite.
            EXPECT_EQ(r.lighting->post_chain.has_value(), !c.kept.empty());

            const C3 clear = dec(C3{r.clear_colour[0], r.clear_colour[1], r.clear_colour[2]});
            C3 v = through(clear, 3, 3);
            if (!c.kept.empty()) {
                // Linear values through the passes; the last step encodes.
                C3 linear = dec(v);
                for (char map : c.kept) {
                    for (double& x : linear) x = map == 'd' ? x * 2 : x + 0.1;
                }
                v = enc(linear);
            }
            expect_shown(pixel(bytes, 3, 3), v);
        }
    }
}

// A material refers to its pack shader by number, so a failed shader has to leave an empty entry
// rather than close the gap; otherwise shader 3 would be looked up in the wrong place.
TEST_F(LightingTest, FailedMaterialShadersKeepTheirPlaces) {
    const char* const tinted = R"(@fragment
fn fs_main(v: VsOut, @builtin(front_facing) front: bool) -> FsOut {
    var out = shade(v, front, material_texel(v.uv));
    out.colour = vec4<f32>(out.colour.rgb * vec3<f32>(1.0, 0.5, 0.5), out.colour.a);
    return out;
}
)";
    // Valid WGSL, but group 3 has no binding 7 in the layout, so it passes the shader check and
    // fails when its pipelines are made.
    const char* const unbound = R"(@group(3) @binding(7) var extra: texture_2d<f32>;
@fragment
fn fs_main(v: VsOut, @builtin(front_facing) front: bool) -> FsOut {
    var out = shade(v, front, material_texel(v.uv));
    out.colour = out.colour + textureLoad(extra, vec2<i32>(0, 0), 0);
    return out;
}
)";
    Renderer& r = remastered(gpu::TextureFormat::Rgba8Unorm);
    r.shaders = std::make_shared<const custom::Shaders>(custom::Shaders{
        {{"p:shaders/broken.wgsl", broken, {}, {}}, {"p:shaders/unbound.wgsl", unbound, {}, {}},
         {"p:shaders/tinted.wgsl", tinted, {}, {}}},
        {}});
    const RGBA white{255, 255, 255, 255};
    // Four upright strips, each one world unit or 16 pixels wide, with centres at x = 8, 24, 40
    // and 56.
    const GpuModel* three = upload(models::model(
        "three", {models::old_material("a", std::nullopt), models::old_material("b", std::nullopt),
                  models::old_material("c", std::nullopt), models::old_material("d", std::nullopt)},
        {models::quad(-2, -2, -1, 2, 0, 0, true, white), models::quad(-1, -2, 0, 2, 0, 1, true, white),
         models::quad(0, -2, 1, 2, 0, 2, true, white), models::quad(1, -2, 2, 2, 0, 3, true, white)}));
    // Number 0 is the stock shader and number k is entry k - 1 of the pack's list, so the strips
    // use stock, broken, unbound and tinted from left to right.
    for (std::uint16_t k = 0; k < 4; ++k) last().materials[k].shader = k;
    ::testing::internal::CaptureStderr();
    const auto bytes = draw({three});
    draw({three});
    const std::string messages = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(messages, "p:shaders/broken.wgsl: "), 1) << messages;
    EXPECT_EQ(count(messages, "; the stock shader draws its materials\n"), 1) << messages;
    EXPECT_EQ(count(messages, "p:shaders/unbound.wgsl: "), 1) << messages;
    EXPECT_EQ(count(messages, "; the stock shader draws instead\n"), 1) << messages;
    ASSERT_EQ(r.lighting->material_pipelines.size(), 3u);
    EXPECT_FALSE(r.lighting->material_pipelines[0]);
    EXPECT_FALSE(r.lighting->material_pipelines[1]);
    EXPECT_TRUE(r.lighting->material_pipelines[2]);

    const RGBA stock = pixel(bytes, 8, 32);
    EXPECT_EQ(pixel(bytes, 24, 32), stock);  // shader 1 failed its check
    EXPECT_EQ(pixel(bytes, 40, 32), stock);  // shader 2's pipelines failed
    // Shader 3 draws its own: the stock colour with green and blue halved.
    const RGBA own = pixel(bytes, 56, 32);
    EXPECT_NEAR(own[0], stock[0], 2);
    // The margin of 20 levels is far beyond rounding, so a strip drawn by the stock shader cannot
    // pass.
    EXPECT_LT(own[1], stock[1] - 20);
    EXPECT_LT(own[2], stock[2] - 20);
}

// The occlusion steps on the CPU from the read-back depth, in f32 as the
// shader computes them.
struct Occlusion {
    std::vector<float> depth;
    std::uint32_t w = 0, h = 0;
    Mat4 inverse{};
    remaster::V3 eye{};
    // `per_pixel` is the number of pixels a world unit covers at distance 1. For the 64 pixel high
    // test picture it is 64 / 0.4 = 160, so at distance 10 a unit covers 16 pixels.
    float radius = 0, strength = 0, per_pixel = 0;
    std::uint32_t samples = 0;

    float depth_at(int x, int y) const { return depth[std::size_t(y) * w + std::size_t(x)]; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < int(w) && y < int(h); }
    // Turns a pixel centre and its depth back into a world position. Pixel y runs down and clip y
    // up, hence the flip, and the division by w undoes the perspective. The pixel must be inside
    // the picture.
    remaster::V3 world(int x, int y) const {
        const float nx = (float(x) + 0.5f) / float(w) * 2 - 1;
        const float ny = 1 - (float(y) + 0.5f) / float(h) * 2;
        const auto p = remaster::transform(inverse, {nx, ny, depth_at(x, y), 1});
        return {p[0] / p[3], p[1] / p[3], p[2] / p[3]};
    }
    float raw(int x, int y) const {
        using namespace remaster;
        // Depth 1 is the cleared background: there is no surface to shade, so it counts as open.
        if (depth_at(x, y) >= 1) return 1;
        const V3 p = world(x, y);
        auto towards = [&](int qx, int qy) {
            // A neighbour outside the picture gets a huge offset, so the comparison below picks
            // the one on the other side.
            return inside(qx, qy) ? sub(world(qx, qy), p) : V3{1e30f, 1e30f, 1e30f};
        };
        const V3 r = towards(x + 1, y), l = towards(x - 1, y), d = towards(x, y + 1), u = towards(x, y - 1);
        // Takes the nearer neighbour on each axis, so at a depth edge the slope comes from the
        // pixel's own surface and not from the one behind it. The left and upper offsets are
        // negated to point the same way as the right and lower ones.
        const V3 dx = length(r) < length(l) ? r : scale(l, -1);
        const V3 dy = length(d) < length(u) ? d : scale(u, -1);
        V3 n = *normalized(cross(dy, dx));
        // The cross product may point either way; a visible surface has to face the eye.
        if (dot(n, sub(eye, p)) < 0) n = scale(n, -1);
        // The radius in pixels at this distance: 2.5 units at distance 10 give 2.5 x 160 / 10 =
        // 40. The floor avoids dividing by zero at the eye.
        const float pixels = radius * per_pixel / std::max(length(sub(p, eye)), 0.001f);
        const std::uint32_t count = std::min(samples, 64u);
        // Leaving at a count of 0 also protects the two divisions by `count` below.
        if (pixels < 1 || count == 0) return 1;
        const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
        const float inner = fx * 0.06711056f + fy * 0.00583715f;
        const float outer = 52.9829189f * (inner - std::floor(inner));
        // A fixed pseudo-random number from 0 up to 1 for each pixel, used to turn its sample
        // pattern so that neighbours do not share one.
        const float noise = outer - std::floor(outer);
        const float reach = std::min(pixels, 64.0f);
        float sum = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            // Samples lie on a spiral: the distance grows evenly while the angle advances by a
            // constant step. With 12 samples, t runs from 1/24 to 23/24 of the reach.
            const float t = (float(i) + 0.5f) / float(count);
            const float angle = float(i) * 2.39996f + noise * 6.28318f;
            // Offsets are cut towards zero to whole pixels, so a close sample can land on the
            // pixel itself. Then v is 0, the 0.000001 floor keeps the division below defined, and
            // the sample adds nothing.
            const int sx = x + int(std::trunc(std::cos(angle) * t * reach));
            const int sy = y + int(std::trunc(std::sin(angle) * t * reach));
            // A skipped sample still counts in the final division, so pixels near the picture's
            // edge come out somewhat more open.
            if (!inside(sx, sy)) continue;
            const V3 v = sub(world(sx, sy), p);
            const float v2 = dot(v, v);
            // Fades with the square of the distance: 0.75 at half the radius, 0 at the radius and
            // beyond. Something far in front of the surface therefore casts no occlusion on it.
            const float falloff = std::max(1 - v2 / (radius * radius), 0.0f);
            // The 0.15 discards directions within about 9 degrees of the surface, so a flat wall
            // does not darken itself through depth rounding.
            sum += falloff * std::max(dot(v, n) / std::sqrt(std::max(v2, 0.000001f)) - 0.15f, 0.0f);
        }
        return std::clamp(1 - 1.6f * strength * sum / float(count), 0.0f, 1.0f);
    }
    // The composite's blur of the stored (8-bit) occlusion.
    double blurred(int x, int y) const {
        using namespace remaster;
        const V3 p = world(x, y);
        // The blur's reach in world units grows with distance: 0.25 at distance 10, where a
        // neighbour 0.25 away weighs 1/e, about 0.37. Pixels across a depth edge weigh next to
        // nothing, which keeps edges sharp.
        const float scale = 0.02f * length(sub(p, eye)) + 0.05f;
        double sum = 0, weights = 0;
        // A window of 4 by 4 pixels that reaches 2 up and left but 1 down and right; it is not
        // centred on the pixel.
        for (int dy = -2; dy <= 1; ++dy) {
            for (int dx = -2; dx <= 1; ++dx) {
                // Beyond the border the edge pixel is repeated, so border pixels count more than
                // once there.
                const int sx = std::clamp(x + dx, 0, int(w) - 1), sy = std::clamp(y + dy, 0, int(h) - 1);
                const double weight = std::exp(-length(sub(world(sx, sy), p)) / scale);
                // Rounded to 1/255 before it is averaged, because the composite reads the
                // occlusion from an 8-bit target.
                sum += weight * std::round(raw(sx, sy) * 255) / 255;
                weights += weight;
            }
        }
        return sum / std::max(weights, 0.0001);
    }
};

TEST_F(LightingTest, OcclusionAndShareViews) {
    Renderer& r = remastered(gpu::TextureFormat::Rgba8Unorm);
    r.look.ao_strength = 0.9f;
    r.look.view = remaster::View::Ao;
    const RGBA white{255, 255, 255, 255};
    const GpuModel* wall = upload(models::model("wall", {models::old_material("wall", std::nullopt)},
                                                {models::quad(-2, -2, 2, 2, 0, 0, true, white)}));
    // A floor at y = -1 from z = -3 to the wall: an inside corner.
    const GpuModel* floor = upload(models::model("floor", {models::old_material("floor", std::nullopt)},
                                                 {models::quad(-2, -3, 2, 0, 0, 0, true, white, true)}));
    // Lays the upright quad flat: its point (x, y, 0) lands at (x, -1, y), so the corner (-2, -3)
    // ends up at (-2, -1, -3).
    r.set_transform(gpu, last(), std::array<float, 16>{1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, -1, 0, 1});
    const auto bytes = draw({wall, floor});

    auto depth_bytes = read_texture(gpu, depth_texture, width, height);
    ASSERT_TRUE(depth_bytes) << depth_bytes.error();
    Occlusion ao;
    ao.w = width;
    ao.h = height;
    ao.depth.resize(std::size_t{width} * height);
    // A Depth32Float pixel is one 4-byte float, so w x h floats hold exactly the bytes read back.
    std::memcpy(ao.depth.data(), depth_bytes->data(), depth_bytes->size());
    // The aspect of 1 fits the square 64 by 64 picture; another shape would need its own ratio for
    // the positions to match.
    ao.inverse = remaster::inverse(camera.view_proj(1));
    ao.eye = camera.eye;
    ao.radius = r.look.ao_radius;
    ao.strength = r.look.ao_strength;
    ao.per_pixel = float(height) / (2 * std::tan(camera.fov_y / 2));
    ao.samples = r.look.ao_samples;
    // On the wall above the corner, on the floor before it, and on open wall.
    for (auto [x, y] : {std::pair{32, 45}, {20, 51}, {32, 12}}) {
        SCOPED_TRACE(fmt::format("{}, {}", x, y));
        const double want = ao.blurred(x, y);
        const RGBA got = pixel(bytes, x, y);
        EXPECT_NEAR(got[0], want * 255, 2);
        EXPECT_EQ(got[0], got[1]);
        EXPECT_EQ(got[3], 255);
    }
    EXPECT_LT(pixel(bytes, 32, 45)[0], pixel(bytes, 32, 12)[0]);
    // No sample count is unbounded: 4,000,000,000 draws as 64.
    r.look.ao_samples = 64;
    const auto at_64 = draw({wall, floor});
    r.look.ao_samples = 4000000000u;
    EXPECT_EQ(draw({wall, floor}), at_64);

    // No occlusion: 0 samples, a radius under one pixel, a strength of 0.
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // Each round disables the occlusion through one setting and keeps the other two at working
        // values. A radius of 0.01 covers 0.01 x 16 = 0.16 pixels on the wall.
        r.look.ao_samples = k == 0 ? 0 : 12;
        r.look.ao_radius = k == 1 ? 0.01f : 2.5f;
        r.look.ao_strength = k == 2 ? 0.0f : 0.9f;
        const auto open = draw({wall, floor});
        EXPECT_EQ(pixel(open, 32, 45), (RGBA{255, 255, 255, 255}));
        EXPECT_EQ(pixel(open, 20, 51), (RGBA{255, 255, 255, 255}));
    }

    // The share on lit open wall: the ambient's share of all the light.
    r.look.view = remaster::View::Share;
    r.lights.sun.direction = {0, 0, -1};
    const C3 ambient = (c3(r.look.ground) + c3(r.look.sky)) * 0.5;
    // The wall is white and faces the sun squarely, so neither vertex colour nor a cosine enters.
    // The view shows the share as it is, without the grade, which is why the value does not go
    // through `through`.
    const double share = lum(ambient) / lum(ambient + sun_colour());
    expect_shown(pixel(draw({wall}), 32, 12), C3{share, share, share});
}

TEST_F(LightingTest, ViewsStillRunThePostPasses) {
    Renderer& r = remastered(gpu::TextureFormat::Rgba8Unorm);
    r.shaders = std::make_shared<const custom::Shaders>(
        custom::Shaders{{}, {{"p:shaders/double.wgsl", scale_pass, {2, 0}}}});
    r.look.view = remaster::View::Share;
    r.lights.sun.direction = {0, 0, -1};
    const GpuModel* wall = upload(models::model("wall", {models::old_material("wall", std::nullopt)},
                                                {models::quad(-2, -2, 2, 2, 0, 0, true, RGBA{255, 255, 255, 255})}));
    const C3 ambient = (c3(r.look.ground) + c3(r.look.sky)) * 0.5;
    const double share = lum(ambient) / lum(ambient + sun_colour());
    // The view's value counts as a display value, so it is decoded before the pass doubles it and
    // encoded afterwards. The result is the share times 2^(1/2.2), about 1.37, not twice the
    // share.
    const double doubled = enc(2 * dec(share));
    expect_shown(pixel(draw({wall}, 16, 16), 8, 8), C3{doubled, doubled, doubled});
}

// A literal shifted by a run-time amount is an i32 in a pack's post pass
// too: 1 << 3 is 8, so the pass writes 8 / 16.
TEST_F(LightingTest, PostPassShiftsALiteralByARunTimeAmount) {
    const char* const shift_pass = R"(@fragment
fn fs_main(p: PostIn) -> @location(0) vec4<f32> {
    let n = u32(param(0u));
    return vec4<f32>(vec3<f32>(f32(1 << n) / 16.0), 1.0);
}
)";
    Renderer& r = remastered(gpu::TextureFormat::Rgba8Unorm);
    r.shaders = std::make_shared<const custom::Shaders>(custom::Shaders{{}, {{"p:shaders/shift.wgsl", shift_pass, {3}}}});
    ::testing::internal::CaptureStderr();
    const auto bytes = draw({}, 8, 8);
    // A pass that failed to compile would be reported here and dropped, so silence shows that the
    // shader was accepted.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(r.lighting->post_chain.has_value());
    // The pass writes linear light; the picture shows it encoded.
    expect_shown(pixel(bytes, 3, 3), enc(C3{0.5, 0.5, 0.5}));
}

// A wall at z = 0 facing the camera, a square in front of it at z = -1,
// and the sun at 45 degrees from the right: the square's shadow covers
// x from -1.5 to -0.5 on the wall.
class ShadowTest : public LightingTest {
protected:
    void scene(gpu::TextureFormat format = gpu::TextureFormat::Rgba8Unorm) {
        Renderer& r = remastered(format);
        // Not of unit length; the expected colours use the cosine of 45 degrees, so the direction
        // has to be normalized before shading.
        r.lights.sun.direction = {1, 0, -1};
        wall = upload(models::model("wall", {models::old_material("wall", std::nullopt)},
                                    {models::quad(-2, -2, 2, 2, 0, 0, true, grey)}));
    }

    const GpuModel* square(zvk_assets::model::Material material) {
        return upload(models::model("square", {std::move(material)},
                                    {models::quad(-0.5f, -0.5f, 0.5f, 0.5f, -1, 0, true, grey)}));
    }

    // The wall's colour with the sun's share `sun`.
    C3 wall_colour(double sun) const {
        const C3 vc = dec(C3{200 / 255.0, 200 / 255.0, 200 / 255.0});
        const C3 ambient = (c3(renderer->look.ground) + c3(renderer->look.sky)) * 0.5;
        return (ambient * vc) + sun_colour() * (std::sqrt(0.5) * sun) * vc;
    }

    const RGBA grey{200, 200, 200, 255};
    const GpuModel* wall = nullptr;
};

TEST_F(ShadowTest, ShadeIsMixOfOneAndLitByStrength) {
    scene();
    const GpuModel* box = square(models::old_material("square", std::nullopt));
    for (float strength : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(strength);
        renderer->look.shadow_strength = strength;
        const auto bytes = draw({wall, box});
        // Pixel 16 is at about x = -0.97 on the wall, within the shadow and clear of the square
        // itself, which hides the wall between about -0.56 and 0.56. Pixel 56 is at about 1.53,
        // well in the light.
        expect_shown(pixel(bytes, 16, 32), through(wall_colour(1 - strength), 16, 32));
        expect_shown(pixel(bytes, 56, 32), through(wall_colour(1), 56, 32));
    }
    // Beyond the last cascade's far end everything is lit.
    renderer->look.shadow_strength = 1;
    // The wall is at view depth 10, beyond this range of 5.
    renderer->look.shadow_distance = 5;
    expect_shown(pixel(draw({wall, box}), 16, 32), through(wall_colour(1), 16, 32));
    // The last cascade fades out over its last tenth: the wall at view
    // depth 10 in a range of 10.5.
    renderer->look.shadow_distance = 10.5f;
    // The last tenth of 10.5 is 1.05 long, and the wall is 0.5 before its end, so 0.5 / 1.05,
    // about 0.48, of the shadow remains.
    const double fade = 0.5 / 1.05;
    expect_shown(pixel(draw({wall, box}), 16, 32), through(wall_colour(1 - fade), 16, 32));
}

// Puts each model where the square casts its shadow in the other tests and expects the wall pixel
// there to be fully lit.
TEST_F(ShadowTest, SkyModelsAndLightmapsCastNone) {
    scene();
    renderer->look.shadow_strength = 1;
    const GpuModel* sky = square(models::old_material("sky", std::nullopt));
    renderer->set_sky(gpu, last());
    const GpuModel* lightmap = square(models::old_material("light", "light.fsh", 20, 0));
    for (const GpuModel* caster : {sky, lightmap}) {
        SCOPED_TRACE(caster->materials[0].name);
        expect_shown(pixel(draw({wall, caster}), 16, 32), through(wall_colour(1), 16, 32));
    }
}

// Acne is a surface shadowing itself through limited depth precision. With no other caster in the
// scene, a wall pixel darker than the formula can come from nothing else.
TEST_F(ShadowTest, LitWallHasNoAcneInAnyCascade) {
    scene();
    renderer->look.shadow_strength = 1;
    // The wall at view depth 10 lands in cascade 0, 1 and then 2.
    for (float distance : {200.0f, 50.0f, 20.0f}) {
        SCOPED_TRACE(distance);
        renderer->look.shadow_distance = distance;
        const auto bytes = draw({wall});
        // A grid of 20 by 20 points, since acne shows as a pattern that a single pixel could miss.
        // The expected value is worked out per point because the vignette varies.
        for (std::uint32_t y = 2; y < 62; y += 3) {
            for (std::uint32_t x = 2; x < 62; x += 3) {
                const auto want = shown(through(wall_colour(1), x, y));
                const RGBA got = pixel(bytes, x, y);
                ASSERT_NEAR(int{got[1]}, want[1], 2) << x << ", " << y;
            }
        }
    }
}

TEST_F(ShadowTest, AlphaTestedCasterHasHoles) {
    scene();
    renderer->look.shadow_strength = 1;
    // The four quarters of the square's shadow.
    const std::pair<std::uint32_t, std::uint32_t> quarters[] = {{12, 28}, {20, 28}, {12, 36}, {20, 36}};
    // One reference serves all four quarters: they lie so close to the centre that the vignette is
    // still 0 there.
    const int lit = shown(through(wall_colour(1), 16, 32))[1];
    const int shade = shown(through(wall_colour(0), 16, 32))[1];
    for (bool alpha_test : {true, false}) {
        SCOPED_TRACE(alpha_test);
        const GpuModel* fence = square(models::old_material("fence", "fence.fsh", 1, 0, alpha_test));
        const auto bytes = draw({wall, fence});
        int shaded = 0;
        for (auto [x, y] : quarters) {
            const int g = pixel(bytes, x, y)[1];
            // A quarter must be clearly lit or clearly shaded; a value in between would mean that
            // the hole's edge has reached the sampled point.
            EXPECT_TRUE(std::abs(g - lit) <= 2 || std::abs(g - shade) <= 2) << x << ", " << y << ": " << g;
            shaded += std::abs(g - shade) <= 2;
        }
        // The fence image has two opaque and two transparent texels, one to a quarter. With the
        // alpha test the opaque ones alone cast a shadow; without it the whole square does.
        EXPECT_EQ(shaded, alpha_test ? 2 : 4);
    }
}

// Pictures a reviewer opens from the tree: the shadowed square, the
// occlusion and share views of a corner, and a two-pass chain.
TEST_F(ShadowTest, PicturesForAReviewer) {
    scene(gpu::TextureFormat::Rgba8UnormSrgb);
    renderer->look.shadow_strength = 0.8f;
    renderer->look.ao_strength = 0.9f;
    const GpuModel* box = square(models::old_material("square", "base.fsh"));
    const GpuModel* floor = upload(models::model("floor", {models::old_material("floor", std::nullopt)},
                                                 {models::quad(-2, -3, 2, 0, 0, 0, true, grey, true)}));
    renderer->set_transform(gpu, last(), std::array<float, 16>{1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, -1, 0, 1});
    const std::vector<const GpuModel*> list{wall, box, floor};
    // `match_golden` returns nothing when the picture matches the stored one, and otherwise what
    // went wrong.
    EXPECT_EQ(match_golden("remaster_shadow", 64, 64, draw(list)), std::nullopt);
    renderer->look.view = remaster::View::Ao;
    EXPECT_EQ(match_golden("remaster_occlusion", 64, 64, draw(list)), std::nullopt);
    renderer->look.view = remaster::View::Share;
    EXPECT_EQ(match_golden("remaster_share", 64, 64, draw(list)), std::nullopt);

    // A fresh renderer for the chain: brighter, then a warm lift.
    uploaded.clear();
    colour = {};
    Renderer& r = make_renderer(gpu::TextureFormat::Rgba8UnormSrgb);
    // Set by hand rather than through `remastered`, which would also turn occlusion off; here its
    // strength keeps the renderer's default.
    r.remastered = true;
    r.lights.sun.direction = {1, 0, -1};
    r.look.fog_density = 0;
    r.shaders = std::make_shared<const custom::Shaders>(custom::Shaders{
        {}, {{"p:shaders/bright.wgsl", scale_pass, {1.5f, 0}}, {"p:shaders/lift.wgsl", scale_pass, {1, 0.05f}}}});
    wall = upload(models::model("wall", {models::old_material("wall", std::nullopt)},
                                {models::quad(-2, -2, 2, 2, 0, 0, true, grey)}));
    box = square(models::old_material("square", "base.fsh"));
    EXPECT_EQ(match_golden("remaster_post_chain", 64, 64, draw({wall, box})), std::nullopt);
}

}  // namespace
}  // namespace zvk_render::testing
