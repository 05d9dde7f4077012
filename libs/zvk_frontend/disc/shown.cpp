/*
 * Turns picture files into Shown records and fits a picture's proportions into a sprite's quad.
 * load_texture reads the disc's texture before it tries the replacement, so a replacement that
 * fails to decode falls back to pixels already in hand. load_pack_picture has no older texture
 * behind it, so a failure there gives none. The aspect recorded for a replacement is width over
 * height, the form keep_shape takes.
 */
#include "zvk_frontend/disc/shown.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

namespace zvk_frontend::disc {

namespace {

constexpr std::uint32_t kMaxOldSide = 65535;

// Old textures come from 16-bit bank headers, so this never clamps there.
std::uint16_t side16(std::uint32_t v) { return static_cast<std::uint16_t>(std::min(v, kMaxOldSide)); }

}  // namespace

std::optional<Shown> load_texture(const zvk_assets::vfs::Vfs& vfs, const zvk_assets::remaster::Remastered* remastered,
                                  std::string_view name) {
    // This must succeed even when a replacement exists, because the old size is recorded with
    // either picture.
    auto old = zvk_assets::texture::load(vfs, name);
    if (!old) return std::nullopt;
    const OldSize old_size{side16(old->width), side16(old->height)};
    if (remastered) {
        if (auto png = remastered->png(name)) {
            auto picture = zvk_assets::remaster::load_png(*png);
            if (picture) {
                const float aspect = static_cast<float>(picture->width) / static_cast<float>(picture->height);
                const float old_aspect = static_cast<float>(old->width) / static_cast<float>(old->height);
                // More than 1% apart counts as other proportions: 1000x512 for 256x128 gives 1.953
                // / 2 = 0.977 and is noted, 1024x512 gives 1 and is not. Only the printed line
                // depends on it.
                const bool other = std::fabs(aspect / old_aspect - 1.0f) > 0.01f;
                fmt::print(stderr, "{}: remastered {} ({}x{} for {}x{}{})\n", name, png->string(), picture->width,
                           picture->height, old->width, old->height, other ? ", other proportions" : "");
                return Shown{std::move(*picture), aspect, old_size, true};
            }
            fmt::print(stderr, "{}: the disc's texture is drawn\n", picture.error().text());
        }
    }
    return Shown{std::move(*old), std::nullopt, old_size, false};
}

std::optional<Shown> load_pack_picture(std::string_view path) {
    auto picture = zvk_assets::remaster::load_png(std::filesystem::path(path));
    if (!picture) {
        fmt::print(stderr, "{}: nothing is drawn for it\n", picture.error().text());
        return std::nullopt;
    }
    // Its size becomes its old size, which holds 16 bits.
    if (picture->width > kMaxOldSide || picture->height > kMaxOldSide) {
        fmt::print(stderr, "{}: {}x{} is larger than 65535 pixels; nothing is drawn for it\n", path, picture->width,
                   picture->height);
        return std::nullopt;
    }
    const OldSize size{side16(picture->width), side16(picture->height)};
    return Shown{std::move(*picture), std::nullopt, size, true};
}

// Shrinks one edge direction about the centre and leaves the other at full length. A quad over the
// whole 512 x 512 screen on 1920x1080 pixels has r = 1.778; for aspect 1.333, kx is 0.75, so x
// runs from 64 to 448, which is 1440 pixels. Working along the edges instead of x and y lets a
// rotated or mirrored quad keep its direction.
Corners keep_shape(const Corners& corners, std::uint32_t width, std::uint32_t height, float aspect) {
    using zvk_vrell::draw::F2;
    const F2 e1{corners[1][0] - corners[0][0], corners[1][1] - corners[0][1]};
    const F2 e2{corners[2][0] - corners[0][0], corners[2][1] - corners[0][1]};
    const float sx = static_cast<float>(width) / 512.0f;
    const float sy = static_cast<float>(height) / 512.0f;
    const float q1 = (e1[0] * sx) * (e1[0] * sx) + (e1[1] * sy) * (e1[1] * sy);
    const float q2 = (e2[0] * sx) * (e2[0] * sx) + (e2[1] * sy) * (e2[1] * sy);
    // An edge without length has no proportions, and r would come out as zero or divide by zero.
    if (q1 == 0.0f || q2 == 0.0f) return corners;
    const float r = std::sqrt(q1) / std::sqrt(q2);
    float kx = 1.0f;
    float ky = 1.0f;
    if (r > aspect)
        kx = aspect / r;
    else
        ky = r / aspect;
    const F2 c{(corners[0][0] + corners[1][0] + corners[2][0] + corners[3][0]) / 4.0f,
               (corners[0][1] + corners[1][1] + corners[2][1] + corners[3][1]) / 4.0f};
    Corners out{};
    // Same corner order as Corners, as steps along the two edges from the centre.
    constexpr std::array<F2, 4> uv{{{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}}};
    for (std::size_t i = 0; i < 4; ++i) {
        const float a = uv[i][0] * kx;
        const float b = uv[i][1] * ky;
        out[i] = {c[0] + e1[0] * a + e2[0] * b, c[1] + e1[1] * a + e2[1] * b};
    }
    return out;
}

}  // namespace zvk_frontend::disc
