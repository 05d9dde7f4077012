/*
 * Turns a material's stages and four corners into textured quads, and loads the textures they
 * name. Preload fills the texture map under lower-case names. After that, prepare works out what
 * each stage needs at the current clock, and emit applies it to the corners and drops any quad
 * with a number that is not finite. The map must be filled before prepare runs, or no stage
 * survives it.
 */
#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "zvk_core/float_order.hpp"
#include "zvk_core/rust_fmt.hpp"
#include "zvk_core/text.hpp"
#include "zvk_game/fx/fx.hpp"
#include "zvk_game/fx/prepared.hpp"

namespace zvk_game::fx {
namespace {

constexpr float kStagesPi = std::numbers::pi_v<float>;

// fmod keeps the sign of y, so negative values are shifted up: -0.25 gives 0.75.
float fract(float y) {
    const float r = std::fmod(y, 1.0f);
    return r < 0 ? r + 1 : r;
}

// x * 0 is 0 for a finite x and NaN otherwise, so the 36 floats of the four
// corners are checked four at a time by one sum.
bool finite(const zvk_render::effects::EffectQuad& q) {
    typedef float Lanes __attribute__((vector_size(16)));
    // Four corners of 9 floats are 144 bytes, exactly 9 lanes of 16. A new vertex member stops the
    // build here instead of going unchecked.
    static_assert(sizeof(q.corners) == 9 * sizeof(Lanes));
    Lanes lanes[9];
    std::memcpy(lanes, q.corners.data(), sizeof(lanes));
    const Lanes zero{0, 0, 0, 0};
    // Relies on strict float rules: a build that assumes finite math could fold x * 0 to 0 and let
    // NaN through.
    const Lanes sum = ((lanes[0] * zero + lanes[1] * zero) + (lanes[2] * zero + lanes[3] * zero)) +
                      ((lanes[4] * zero + lanes[5] * zero) + (lanes[6] * zero + lanes[7] * zero)) + lanes[8] * zero;
    return sum[0] == 0 && sum[1] == 0 && sum[2] == 0 && sum[3] == 0;
}

// Every name the effects can draw, as often as it occurs.
std::vector<std::string> texture_names(const Fx& fx) {
    std::vector<std::string> names;
    const auto add = [&](const std::optional<Material>& m) {
        if (!m) return;
        for (const Stage& s : m->stages) names.push_back(s.map);
    };
    for (const Geom& g : fx.geoms) add(g.material);
    for (const Descriptor& d : fx.descriptors) add(d.material);
    for (const Trail& t : fx.trails) add(t.material);
    for (const auto& m : fx.ball_materials) add(m);
    add(fx.ring_material);
    // The goal effect has no material in Fx to list these names, so they are added by hand.
    for (const char* goal : {"Goal_ring", "Goal_flare", "Goal_plasma"}) names.emplace_back(goal);
    return names;
}

}  // namespace

// Functions 0 to 2 swing between -1 and 1, while 3 and 4 stay between 0 and 1. For function 1, x =
// 0.1 gives 0.4, 0.5 gives 0 and 0.9 gives -0.4. An unknown function leaves f at 0, so the result
// is base alone.
float wave_value(const Wave& w, float clock) {
    const float x = fract(clock * w.frequency + w.phase);
    float f = 0;
    switch (w.func) {
        case 0:
            f = std::sin(2 * kStagesPi * x);
            break;
        case 1:
            f = x < 0.25f ? 4 * x : x < 0.75f ? 2 - 4 * x : 4 * x - 4;
            break;
        case 2:
            f = x < 0.5f ? 1.0f : -1.0f;
            break;
        case 3:
            f = x;
            break;
        case 4:
            f = 1 - x;
            break;
        default:
            break;
    }
    return w.base + w.amplitude * f;
}

void Fx::preload(const zvk_render::Gpu& gpu, zvk_render::effects::Effects& effects, const zvk_assets::vfs::Vfs& vfs) {
    preload(vfs, [&](std::uint64_t id, const zvk_assets::texture::Texture& t) {
        effects.upload(gpu, id, t.width, t.height, t.levels);
    });
}

void Fx::preload(const zvk_assets::vfs::Vfs& vfs, const Upload& upload) {
    const bool debug = std::getenv("ZVK_FX_DEBUG") != nullptr;
    for (const std::string& name : texture_names(*this)) {
        std::string key = zvk_core::ascii_lower(name);
        auto found = textures.find(key);
        if (found == textures.end()) {
            // Each new name adds one entry, found or not, so the map's size gives a fresh id as
            // long as entries are not removed.
            const std::uint64_t id = (std::uint64_t{1} << 61) + textures.size();
            std::optional<std::uint64_t> stored;
            for (const std::string& folder : folders) {
                const std::string path = fmt::format("{}/{}.fsh", folder, name);
                if (!vfs.exists(path)) continue;
                if (auto texture = zvk_assets::texture::load(vfs, path)) {
                    upload(id, *texture);
                    stored = id;
                } else {
                    std::fputs(fmt::format("{}: {}\n", path, texture.error().text()).c_str(), stderr);
                }
                // The first folder that has the file decides, even if loading it failed; later
                // folders are not tried.
                break;
            }
            // A failed name is stored with no id, so its next occurrence does not search the
            // folders again.
            found = textures.emplace(std::move(key), stored).first;
        }
        if (!found->second && debug)
            std::fputs(fmt::format("effects: no texture {}\n", zvk_core::debug_str(name)).c_str(), stderr);
    }
}

// The result points into stages, which must outlive it. Stages without a loaded texture are left
// out, so it can be shorter than the input.
std::vector<PreparedStage> prepare(const Fx& fx, std::span<const Stage> stages) {
    std::vector<PreparedStage> out;
    if (fx.textures.empty()) return out;
    std::string key;
    for (const Stage& stage : stages) {
        key.assign(stage.map);
        for (char& c : key)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        const auto found = fx.textures.find(key);
        if (found == fx.textures.end() || !found->second) continue;
        PreparedStage p;
        p.stage = &stage;
        p.texture = *found->second;
        if (stage.alpha_wave.present)
            p.alpha = zvk_core::float_clamp(wave_value(stage.alpha_wave, fx.clock), 0.0f, 1.0f);
        if (stage.rotate != 0) {
            // Degrees per unit of clock, negated: rotate 90 at clock 1 gives -pi / 2.
            const float a = -stage.rotate * fx.clock * kStagesPi / 180;
            p.rotated = true;
            p.cos_a = std::cos(a);
            p.sin_a = std::sin(a);
        }
        if (stage.stretch.present) {
            const float s = wave_value(stage.stretch, fx.clock);
            // emit divides by the stretch, so a value near zero, or NaN, leaves the stage
            // unstretched.
            if (std::abs(s) > 0.0001f) {
                p.stretch = s;
                p.stretched = true;
            }
        }
        // The 0.5 puts back the centre that emit takes off. Only the fraction of the scroll is
        // kept, so offsets stay small as the clock grows: 0.3 at clock 5 is 1.5, giving du = 1.
        p.du = 0.5f + fract(stage.scroll[0] * fx.clock);
        p.dv = 0.5f + fract(stage.scroll[1] * fx.clock);
        out.push_back(p);
    }
    return out;
}

void emit(std::vector<zvk_render::effects::EffectQuad>& out, std::span<const PreparedStage> stages,
          const std::array<Corner, 4>& corners, const std::array<Rgba, 4>& colours) {
    using zvk_render::effects::EffectVertex;
    for (const PreparedStage& p : stages) {
        const PreparedStage s = p;
        const Stage& stage = *s.stage;
        const std::array<float, 3> rgb = stage.rgb;
        const auto vertex = [&](std::size_t i) {
            const Vec3& at = corners[i].position;
            // Measured from the texture's centre, so turning and stretching leave the middle in
            // place. With the angle at -pi / 2, uv (1, 0.5) becomes (0.5, 0).
            float cu = corners[i].uv[0] - 0.5f, cv = corners[i].uv[1] - 0.5f;
            if (s.rotated) {
                const float ru = cu * s.cos_a - cv * s.sin_a;
                cv = cu * s.sin_a + cv * s.cos_a;
                cu = ru;
            }
            if (s.stretched) {
                // Dividing enlarges the picture: a stretch of 2 turns 0.5 into 0.25, so the quad
                // shows the middle half.
                cu /= s.stretch;
                cv /= s.stretch;
            }
            const float u = cu + s.du, v = cv + s.dv;
            const Rgba& c = colours[i];
            const float r = c[0] * rgb[0], g = c[1] * rgb[1], b = c[2] * rgb[2], a = c[3] * s.alpha;
            return EffectVertex{at, {u, v}, {r, g, b, a}};
        };
        // Every member given, so nothing is zeroed before it is written.
        const zvk_render::effects::EffectQuad q{
            {vertex(0), vertex(1), vertex(2), vertex(3)}, s.texture, stage.blend, stage.depth_write, stage.repeat};
        // One bad corner drops this stage's quad only; the other stages are still tried.
        if (finite(q)) out.push_back(q);
    }
}

// Prepares the stages anew on each call. To draw many quads of one material at the same clock,
// prepare once and call emit for each.
void Fx::push_stages(std::vector<zvk_render::effects::EffectQuad>& out, std::span<const Stage> stages,
                     const std::array<Corner, 4>& corners, const std::array<Rgba, 4>& colours) const {
    emit(out, prepare(*this, stages), corners, colours);
}

}  // namespace zvk_game::fx
