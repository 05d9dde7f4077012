#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include <fmt/format.h>

#include "zvk_core/float_order.hpp"
#include "zvk_core/rust_fmt.hpp"
#include "zvk_core/text.hpp"
#include "zvk_game/fx/fx.hpp"
#include "zvk_game/fx/stage_wave.hpp"

namespace zvk_game::fx {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

float fract(float y) {
    const float r = std::fmod(y, 1.0f);
    return r < 0 ? r + 1 : r;
}

bool finite(const zvk_render::effects::EffectQuad& q) {
    for (const auto& c : q.corners) {
        for (float v : c.position)
            if (!std::isfinite(v)) return false;
        for (float v : c.uv)
            if (!std::isfinite(v)) return false;
        for (float v : c.colour)
            if (!std::isfinite(v)) return false;
    }
    return true;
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
    for (const char* goal : {"Goal_ring", "Goal_flare", "Goal_plasma"}) names.emplace_back(goal);
    return names;
}

}  // namespace

float wave_value(const Wave& w, float clock) {
    const float x = fract(clock * w.frequency + w.phase);
    float f = 0;
    switch (w.func) {
        case 0: f = std::sin(2 * kPi * x); break;
        case 1: f = x < 0.25f ? 4 * x : x < 0.75f ? 2 - 4 * x : 4 * x - 4; break;
        case 2: f = x < 0.5f ? 1.0f : -1.0f; break;
        case 3: f = x; break;
        case 4: f = 1 - x; break;
        default: break;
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
                break;
            }
            found = textures.emplace(std::move(key), stored).first;
        }
        if (!found->second && debug)
            std::fputs(fmt::format("effects: no texture {}\n", zvk_core::debug_str(name)).c_str(), stderr);
    }
}

void Fx::push_stages(std::vector<zvk_render::effects::EffectQuad>& out, std::span<const Stage> stages,
                     const std::array<Corner, 4>& corners, const std::array<Rgba, 4>& colours) const {
    if (textures.empty()) return;
    std::string key;
    for (const Stage& stage : stages) {
        key.assign(stage.map);
        for (char& c : key)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        const auto found = textures.find(key);
        if (found == textures.end() || !found->second) continue;
        const float alpha =
            stage.alpha_wave.present ? zvk_core::float_clamp(wave_value(stage.alpha_wave, clock), 0.0f, 1.0f) : 1.0f;
        float cos_a = 1, sin_a = 0;
        if (stage.rotate != 0) {
            const float a = -stage.rotate * clock * kPi / 180;
            cos_a = std::cos(a);
            sin_a = std::sin(a);
        }
        const float stretch = stage.stretch.present ? wave_value(stage.stretch, clock) : 0;
        const bool stretched = std::abs(stretch) > 0.0001f;
        const float du = 0.5f + fract(stage.scroll[0] * clock), dv = 0.5f + fract(stage.scroll[1] * clock);

        zvk_render::effects::EffectQuad q;
        for (std::size_t i = 0; i < 4; ++i) {
            float cu = corners[i].uv[0] - 0.5f, cv = corners[i].uv[1] - 0.5f;
            if (stage.rotate != 0) {
                const float ru = cu * cos_a - cv * sin_a;
                cv = cu * sin_a + cv * cos_a;
                cu = ru;
            }
            if (stretched) {
                cu /= stretch;
                cv /= stretch;
            }
            const Rgba& c = colours[i];
            q.corners[i] = {corners[i].position,
                            {cu + du, cv + dv},
                            {c[0] * stage.rgb[0], c[1] * stage.rgb[1], c[2] * stage.rgb[2], c[3] * alpha}};
        }
        q.texture = *found->second;
        q.blend = stage.blend;
        q.depth_write = stage.depth_write;
        q.repeat = stage.repeat;
        if (finite(q)) out.push_back(q);
    }
}

}  // namespace zvk_game::fx
