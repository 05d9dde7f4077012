/*
 * Mixes colours, turns a pair of them into a 64-step gradient texture and tidies corner radii. A
 * gradient is built once per pair and direction, then found again in the context's texture memory
 * by a hash of its inputs.
 */
#include "zvk_style/ornate/colour.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zvk_style::ornate {
namespace {

std::uint8_t mix(std::uint8_t a, std::uint8_t b, float t) {
    const float v = std::round(float(a) + (float(b) - float(a)) * t);
    // Written as a negation so that NaN also gives 0.
    if (!(v > 0)) return 0;
    return v >= 255 ? 255 : static_cast<std::uint8_t>(v);
}

// Multiplies with rounding: 200 at alpha 128 gives 100.
std::uint8_t times(std::uint8_t c, std::uint8_t alpha) { return static_cast<std::uint8_t>((c * alpha + 127) / 255); }

// 64-bit FNV-1a over the key's bytes.
std::uint64_t gradient_key(gui::Rgba a, gui::Rgba b, bool vertical) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    const auto add = [&](std::uint8_t byte) {
        h ^= byte;
        h *= 0x100000001b3ull;
    };
    for (char c : std::string_view("zvk gradient")) add(static_cast<std::uint8_t>(c));
    for (gui::Rgba c : {a, b}) {
        for (std::uint8_t byte : {c.r, c.g, c.b, c.a}) add(byte);
    }
    add(vertical ? 1 : 0);
    return h;
}

}  // namespace

// Takes unmultiplied colours and returns a premultiplied one; a fully transparent result is all
// zero.
gui::Rgba lerp(gui::Rgba a, gui::Rgba b, float t) {
    const gui::Rgba m{mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t), mix(a.a, b.a, t)};
    if (m.a == 0) return {};
    if (m.a == 255) return m;
    return {times(m.r, m.a), times(m.g, m.a), times(m.b, m.a), m.a};
}

std::optional<gui::TextureHandle> gradient(gui::Context& context, gui::Rgba a, gui::Rgba b, bool vertical) {
    const std::uint64_t key = gradient_key(a, b, vertical);
    if (const gui::TextureHandle* kept = context.texture_memory().find(key)) return *kept;
    // The kit premultiplies what it uploads: the mixed colours go up
    // unmultiplied so that the texture holds them as mixed.
    std::vector<std::uint8_t> pixels;
    pixels.reserve(64 * 4);
    for (int i = 0; i < 64; ++i) {
        // Dividing by 63 makes the first and last texels exactly a and b.
        const gui::Rgba c = lerp(a, b, float(i) / 63.0f);
        const auto straight = [&](std::uint8_t v) -> std::uint8_t {
            if (c.a == 0 || c.a == 255) return v;
            // Undoes the multiplication: 100 at alpha 128 goes up as 199.
            return static_cast<std::uint8_t>(std::min(255, (v * 255 + c.a / 2) / c.a));
        };
        for (std::uint8_t v : {straight(c.r), straight(c.g), straight(c.b), c.a}) pixels.push_back(v);
    }
    auto made = context.load_texture("zvk gradient", vertical ? 1 : 64, vertical ? 64 : 1, pixels, {});
    if (!made) return std::nullopt;
    context.texture_memory().keep(key, *made);
    return *made;
}

float radius_of(float radius) {
    const float r = std::round(radius);
    // NaN and negative radii become 0.
    if (!(r > 0)) return 0;
    return std::min(r, 255.0f);
}

}  // namespace zvk_style::ornate
