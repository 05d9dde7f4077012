/*
 * Paints one frame of the front end: the 3-D scene first, then the draw list's sprites, sparks and
 * text as overlay quads in a space 512 units wide and high. paint sets the visible span, forgets
 * dropped pictures and collects the quads before it draws the scene, then hands everything to the
 * overlay in one draw. Textures are uploaded when first needed and stay in the overlay between
 * frames, as do glyphs and laid-out runs; looked-up pictures last one frame. movie is a separate
 * path that draws a single picture.
 */
#include "zvk_game/fe/painter.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "zvk_game/fe/scene.hpp"
#include "zvk_game/fe/screen_fit.hpp"
#include "zvk_game/fe/texture_ids.hpp"
#include "zvk_game/packs/shaders.hpp"
#include "zvk_game/play/draw.hpp"
#include "zvk_vrell/draw/quads.hpp"

namespace zvk_game::fe {

namespace {

using zvk_render::overlay::OverlayQuad;
using zvk_render::overlay::OverlayVertex;
using Pixels = std::pair<std::uint32_t, std::uint32_t>;

// Sprites and sparks don't use these names but bring their blend in mode[0].
constexpr std::uint8_t blend_copy = 1, blend_alpha = 2, blend_alpha_only = 4;

// 0xAARRGGBB to red, green, blue, alpha.
std::array<float, 4> unpack(std::uint32_t argb) {
    // For 0x80FF0000 the result is 1, 0, 0 and an alpha of 128 / 255, about 0.5.
    const auto channel = [argb](int shift) { return static_cast<float>((argb >> shift) & 0xFF) / 255.0f; };
    return {channel(16), channel(8), channel(0), channel(24)};
}

// The low 16 bits are a signed number with 12 fraction bits: 0x1000 gives 1.0 and 0xF000 gives
// -1.0. The mask lets callers pass a whole word whose upper half holds the other coordinate.
float uv_unit(std::uint32_t half) { return static_cast<float>(static_cast<std::int16_t>(half & 0xFFFF)) / 4096.0f; }

bool finite(const OverlayQuad& q) {
    return std::all_of(q.corners.begin(), q.corners.end(), [](const OverlayVertex& v) {
        return std::isfinite(v.pos[0]) && std::isfinite(v.pos[1]);
    });
}

// Script positions can hold anything; a quad off the number line is left
// out rather than handed to the GPU.
void push(std::vector<OverlayQuad>& out, const OverlayQuad& q) {
    if (finite(q)) out.push_back(q);
}

// Scales about the origin and then shifts: with scale 0.5 and offset 128, x = 100 becomes 178.
void transform(OverlayQuad& q, const zvk_vrell::draw::Xf& xf) {
    if (xf.is_identity()) return;
    for (OverlayVertex& v : q.corners)
        for (std::size_t i = 0; i < 2; ++i) v.pos[i] = v.pos[i] * xf.scale[i] + xf.offset[i];
}

// A sprite-layout quad of the front end's drawing as an overlay quad.
OverlayQuad from_draw_quad(const zvk_vrell::draw::Quad& quad, const std::optional<float>& aspect, Pixels pixels,
                           const zvk_vrell::draw::Xf& xf, std::uint64_t texture, std::uint32_t order,
                           std::uint8_t blend) {
    zvk_frontend::disc::Corners positions;
    for (std::size_t k = 0; k < 4; ++k) positions[k] = {quad[k].pos[0], quad[k].pos[1]};
    // The shape is corrected before the layer transform, which then scales and moves the corrected
    // corners.
    if (aspect) positions = zvk_frontend::disc::keep_shape(positions, pixels.first, pixels.second, *aspect);
    OverlayQuad q;
    for (std::size_t k = 0; k < 4; ++k)
        q.corners[k] = {positions[k], {uv_unit(quad[k].uv), uv_unit(quad[k].uv >> 16)}, unpack(quad[k].colour)};
    transform(q, xf);
    q.texture = texture;
    q.key = order;
    q.blend = blend;
    return q;
}

// Left, bottom, right, top corners over the given rectangle, y downwards.
OverlayQuad rectangle(float left, float top, float right, float bottom, const std::array<float, 4>& colour,
                      std::uint64_t texture, std::uint8_t blend) {
    OverlayQuad q;
    // The corner order is bottom left, bottom right, top left, top right, with v = 1 along the
    // bottom edge.
    q.corners = {{{{left, bottom}, {0, 1}, colour},
                  {{right, bottom}, {1, 1}, colour},
                  {{left, top}, {0, 0}, colour},
                  {{right, top}, {1, 0}, colour}}};
    q.texture = texture;
    q.blend = blend;
    return q;
}

std::uint32_t packed_size(std::uint16_t width, std::uint16_t height) {
    // Width in the low half, height in the high: 256 by 128 gives 0x00800100. Widening before the
    // shift keeps a large height from overflowing a signed int.
    return std::uint32_t{width} | (std::uint32_t{height} << 16);
}

}  // namespace

// The layer transforms of a list by object; the first of an object counts,
// as for `DrawList::xf_of`.
class Painter::Transforms {
public:
    explicit Transforms(const zvk_vrell::draw::DrawList& list) {
        // emplace leaves an object that is already there alone, which is what makes its first
        // transform win.
        for (const auto& [object, xf] : list.xfs) by_object_.emplace(object, xf);
    }
    zvk_vrell::draw::Xf of(std::uint64_t object) const {
        if (by_object_.empty()) return {};
        const auto it = by_object_.find(object);
        return it == by_object_.end() ? zvk_vrell::draw::Xf{} : it->second;
    }

private:
    std::unordered_map<std::uint64_t, zvk_vrell::draw::Xf> by_object_;
};

Painter::Painter(zvk_render::overlay::Overlay overlay_, zvk_render::Renderer renderer_, std::uint32_t largest_side)
    : overlay(std::move(overlay_)),
      renderer(std::move(renderer_)),
      text(zvk_text::Renderer::create()),
      largest_side_(largest_side) {}

Painter Painter::create(const zvk_render::Gpu& gpu, gpu::TextureFormat format) {
    return create(gpu, format, packs::shaders());
}

Painter Painter::create(const zvk_render::Gpu& gpu, gpu::TextureFormat format,
                        std::shared_ptr<const zvk_render::custom::Shaders> shaders) {
    zvk_render::Renderer renderer = zvk_render::Renderer::create(gpu.device, gpu.queue, format);
    renderer.shaders = std::move(shaders);
    // The device's texture limit is kept for fits, which guards the uploads made here.
    return Painter(play::white_overlay(gpu, format), std::move(renderer),
                   gpu.device.limits().max_texture_dimension_2d);
}

void Painter::set_world(bool remastered_, std::optional<zvk_assets::remaster::Remastered> replacements) {
    remastered = remastered_;
    renderer.replacements = std::move(replacements);
}

bool Painter::fits(std::uint32_t width, std::uint32_t height) const {
    return width > 0 && height > 0 && width <= largest_side_ && height <= largest_side_;
}

// Gives the picture's aspect whether its pixels went up now, were there already or were refused,
// so callers can't take a value as proof of a texture.
std::optional<float> Painter::upload(const zvk_render::Gpu& gpu, const zvk_frontend::disc::Disc& disc,
                                     std::string_view key, std::uint64_t id) {
    const zvk_frontend::disc::Shown* shown = disc.shown(key);
    if (!shown) return std::nullopt;
    if (!overlay.has_texture(id)) {
        const zvk_assets::texture::Texture& t = shown->texture;
        const std::uint64_t bytes = std::uint64_t{t.width} * t.height * 4;
        // The first level must hold exactly four bytes a pixel, so 64 by 32 needs 8192, and the
        // 64-bit product keeps large sides from wrapping. A refused picture stays absent and is
        // checked again when next asked for.
        if (!t.levels.empty() && t.levels[0].size() == bytes && fits(t.width, t.height)) {
            if (shown->full_chain)
                overlay.upload_levels(gpu, id, t.width, t.height, t.levels);
            else
                overlay.upload(gpu, id, t.width, t.height, t.levels[0]);
        }
    }
    return shown->aspect;
}

std::uint64_t Painter::paint(const zvk_render::Gpu& gpu, const gpu::TextureView& colour,
                             const gpu::TextureView& depth, std::uint32_t width, std::uint32_t height, double time,
                             const zvk_vrell::draw::DrawList& list, const zvk_vrell::frontend::FrontEnd& front,
                             zvk_frontend::disc::Disc& disc, FlagStore flags, const MatchView* match) {
    const zvk_vrell::draw::Fit fit = screen_fit(width, height);
    const Span span{fit.min[0], fit.min[1], fit.max[0], fit.max[1]};
    overlay.set_span(gpu, span);
    const Pixels pixels = fit.area(width, height);

    // A picture the disc assets dropped is uploaded afresh when next drawn.
    auto [dropped, cursor] = disc.dropped(disc_cursor);
    disc_cursor = cursor;
    // This has to come before front_quads: while the old id is still known, upload would skip the
    // new pixels.
    for (const std::string& key : dropped) overlay.forget(hash(key));

    // Refers to the member quads_, so it holds only until front_quads runs again.
    const std::vector<OverlayQuad>& screen = front_quads(gpu, list, front, disc, span, pixels);
    Scene scene = draw_scene(*this, {gpu, colour, depth, width, height, time, list, front, disc, flags, match, span});
    // A scene that drew has already filled the target, and clearing would wipe it; otherwise the
    // overlay starts from transparent black.
    const std::optional<std::array<double, 4>> clear =
        scene.drew ? std::nullopt : std::optional<std::array<double, 4>>({0, 0, 0, 0});
    // With no quads from the scene the member list is drawn as it is, without a copy.
    if (scene.quads.empty()) {
        overlay.draw(gpu, colour, clear, screen);
        return screen.size();
    }
    // The scene's own quads go ahead of the screen's in the joined list.
    scene.quads.insert(scene.quads.end(), screen.begin(), screen.end());
    overlay.draw(gpu, colour, clear, scene.quads);
    return scene.quads.size();
}

const std::vector<OverlayQuad>& Painter::front_quads(const zvk_render::Gpu& gpu,
                                                     const zvk_vrell::draw::DrawList& list,
                                                     const zvk_vrell::frontend::FrontEnd& front,
                                                     zvk_frontend::disc::Disc& disc, const Span& span, Pixels pixels) {
    std::vector<OverlayQuad>& out = quads_;
    // Cleared rather than built anew, so the storage is used again next frame.
    out.clear();
    // A 3-D view on this screen shows through where the screen leaves the
    // target's alpha at 0.
    if (list.camera)
        out.push_back(rectangle(span[0], span[1], span[2], span[3], {0, 0, 0, 0}, white_texture, blend_alpha_only));
    const Transforms xfs(list);
    // Entries must not outlive the frame: one that did would skip upload, and a picture just
    // forgotten would be drawn without its texture.
    pictures_.clear();
    sprite_quads(gpu, list, xfs, disc, pixels, out);
    text_quads(gpu, list, xfs, front, disc, pixels, out);
    return out;
}

const Painter::Picture& Painter::picture(const zvk_render::Gpu& gpu, const zvk_frontend::disc::Disc& disc,
                                         const zvk_vrell::draw::TexRef& tex) {
    // One lookup per texture and frame, however many sprites share it. A failed lookup leaves its
    // entry with found unset, so the miss is remembered too.
    auto [it, fresh] = pictures_.try_emplace(tex);
    if (!fresh) return it->second;
    Picture& p = it->second;
    const auto keyed = disc.keyed_texture(tex);
    if (!keyed) return p;
    p.found = true;
    p.id = hash(keyed->first);
    p.size = keyed->second;
    p.aspect = upload(gpu, disc, keyed->first, p.id);
    return p;
}

void Painter::sprite_quads(const zvk_render::Gpu& gpu, const zvk_vrell::draw::DrawList& list, const Transforms& xfs,
                           const zvk_frontend::disc::Disc& disc, Pixels pixels, std::vector<OverlayQuad>& out) {
    for (const zvk_vrell::draw::Sprite& sprite : list.sprites) {
        const Picture& p = picture(gpu, disc, sprite.tex);
        if (!p.found) continue;
        // The wipe belongs to the sprite's layer, while the transform below is found by its
        // object.
        const zvk_vrell::draw::Quad quad =
            zvk_vrell::draw::sprite_quad(sprite, packed_size(p.size.first, p.size.second), list.wipe(sprite.layer));
        push(out, from_draw_quad(quad, p.aspect, pixels, xfs.of(sprite.object), p.id, sprite.order, sprite.mode[0]));
    }
    // Sparks come with their corners worked out, so no size or wipe is needed.
    for (const zvk_vrell::draw::Spark& spark : list.sparks) {
        const Picture& p = picture(gpu, disc, spark.tex);
        if (!p.found) continue;
        push(out, from_draw_quad(spark.quad, p.aspect, pixels, xfs.of(spark.object), p.id, spark.order, spark.mode[0]));
    }
}

void Painter::text_quads(const zvk_render::Gpu& gpu, const zvk_vrell::draw::DrawList& list, const Transforms& xfs,
                         const zvk_vrell::frontend::FrontEnd& front, zvk_frontend::disc::Disc& disc, Pixels pixels,
                         std::vector<OverlayQuad>& out) {
    // Glyphs are rasterised at the screen's pixel size: another size makes
    // every one of them again.
    if (pixels != text_size) {
        // These stores have to be emptied together: glyphs says which ids are uploaded, and runs_
        // holds positions and ids worked out for the old size. Keeping either would draw glyphs
        // that are gone or misplaced.
        text.clear();
        for (const std::uint64_t id : glyphs) overlay.forget(id);
        glyphs.clear();
        text_size = pixels;
        runs_.clear();
    }
    // A run's key holds the address of a font that lives inside the disc, so runs from one disc
    // mean nothing for another.
    if (runs_disc_ != &disc) {
        runs_.clear();
        runs_disc_ = &disc;
    }
    runs_.next_frame();
    // Pixels per unit of the 512 space: on a screen 1024 pixels wide sx is 2, and a glyph at pixel
    // 100 lands at 50.
    const float sx = static_cast<float>(pixels.first) / 512.0f, sy = static_cast<float>(pixels.second) / 512.0f;
    for (const zvk_vrell::draw::TextRun& run : list.texts) {
        const zvk_vrell::text::Units* units = front.text(run.object);
        if (!units) continue;
        const std::size_t length = units->size();
        // Both ends are clamped to the text, so a run can't reach past it: with 10 units, first 8
        // and count 5 take units 8 and 9, and a first beyond 10 gives an empty run.
        const std::size_t start = std::min<std::size_t>(run.first, length);
        const std::size_t end = std::min<std::size_t>(start + run.count, length);
        const zvk_vrell::draw::Xf xf = xfs.of(run.object);

        if (const auto vector = disc.vector_fonts.find(run.font); vector != disc.vector_fonts.end()) {
            zvk_text::TextFont& font = vector->second.font;
            // The key owns a copy of the characters, as the object's text may change between
            // frames. Position is part of it because the layout starts there; colour and transform
            // are applied afterwards and stay out.
            RunKey key{&font, std::u16string(units->begin() + static_cast<std::ptrdiff_t>(start),
                                             units->begin() + static_cast<std::ptrdiff_t>(end)),
                       run.pos[0], run.pos[1]};
            const std::vector<PlacedGlyph>& placed = runs_.get(std::move(key), [&](const RunKey& k) {
                std::vector<PlacedGlyph> out;
                for (const zvk_text::Placed& p : text.run(font, k.text, {k.x, k.y}, pixels.first, pixels.second))
                    out.push_back({p, glyph_texture(p.key.hash64())});
                return out;
            });
            const auto colour = unpack(zvk_vrell::draw::pack_colour(run.colour));
            for (const PlacedGlyph& glyph : placed) {
                const std::uint64_t id = glyph.texture;
                // The set spares a glyph that is already uploaded from being fetched as an image
                // again.
                if (!glyphs.contains(id)) {
                    const zvk_text::GlyphImage* image = text.image(glyph.placed.key);
                    // A glyph without pixels, or too large for a texture, is skipped without being
                    // noted in the set, so it gets no quad.
                    if (!image || image->empty() || !fits(image->width, image->height)) continue;
                    overlay.upload_packed(gpu, id, image->width, image->height, image->rgba);
                    glyphs.insert(id);
                }
                const zvk_text::Placed& g = glyph.placed;
                // Back from screen pixels to the 512 space that the other quads use.
                const float x0 = g.x / sx, x1 = (g.x + static_cast<float>(g.width)) / sx;
                const float y0 = g.y / sy, y1 = (g.y + static_cast<float>(g.height)) / sy;
                OverlayQuad q = rectangle(x0, y0, x1, y1, colour, id, blend_alpha);
                q.key = run.order;
                transform(q, xf);
                push(out, q);
            }
            continue;
        }
        // Reached only for a font without a vector version, since the branch above ends in
        // continue.
        const zvk_formats::ffn::Ffn* font = disc.bitmap_font(run.font);
        if (!font) continue;
        const std::uint64_t atlas = atlas_texture(run.font);
        // The atlas goes up once and serves every run in this font while the overlay keeps it.
        if (!overlay.has_texture(atlas)) {
            if (!fits(font->texture_width, font->texture_height)) continue;
            auto pixels_of = font->atlas();
            if (!pixels_of) {
                // Tried again each frame that draws with it.
                fmt::print(stderr, "font {:#x}: {}\n", run.font, pixels_of.error().text());
                continue;
            }
            overlay.upload(gpu, atlas, font->texture_width, font->texture_height, *pixels_of);
        }
        const std::uint32_t size = packed_size(font->texture_width, font->texture_height);
        // nullopt leaves out the aspect correction, so bitmap text stretches with the screen.
        for (const zvk_vrell::draw::Quad& quad : zvk_vrell::draw::text_quads(run, *units, *font, size))
            push(out, from_draw_quad(quad, std::nullopt, pixels, xf, atlas, run.order, blend_alpha));
    }
}

void Painter::movie(const zvk_render::Gpu& gpu, const gpu::TextureView& colour, std::uint32_t width,
                    std::uint32_t height, std::optional<std::array<std::uint32_t, 2>> movie_size,
                    const MoviePicture* picture) {
    overlay.set_span(gpu, {0, 0, 512, 512});
    // Without a usable picture nothing is uploaded, and the quad below still draws with
    // movie_texture as it stands. Spare bytes at the end are accepted, too few are not.
    if (picture && fits(picture->width, picture->height) &&
        picture->bytes.size() >= std::uint64_t{picture->width} * picture->height * 4) {
        if (picture->order == MoviePicture::Order::Bgra)
            overlay.upload_bgra(gpu, movie_texture, picture->width, picture->height, picture->bytes);
        else
            overlay.upload(gpu, movie_texture, picture->width, picture->height, picture->bytes);
    }
    // A side of 0 would divide by zero: such a size counts as none.
    double inset_x = 0, inset_y = 0;
    if (movie_size && (*movie_size)[0] > 0 && (*movie_size)[1] > 0) {
        const double w = std::max<std::uint32_t>(width, 1), h = std::max<std::uint32_t>(height, 1);
        const double mw = (*movie_size)[0], mh = (*movie_size)[1];
        // The smaller ratio fits the whole movie in. For 640 by 480 on 1920 by 1080 it is min(3,
        // 2.25) = 2.25, so the picture is 1440 pixels wide, inset_x is (1 - 0.75) * 256 = 64 and
        // inset_y is 0. The factor is 256, not 512, as each side takes half of the spare room.
        const double s = std::min(w / mw, h / mh);
        inset_x = (1 - mw * s / w) * 256;
        inset_y = (1 - mh * s / h) * 256;
    }
    const auto ix = static_cast<float>(inset_x), iy = static_cast<float>(inset_y);
    const OverlayQuad q = rectangle(ix, iy, 512 - ix, 512 - iy, {0.5f, 0.5f, 0.5f, 0.5f}, movie_texture, blend_copy);
    // The clear to opaque black is what shows in the bars around the movie.
    overlay.draw(gpu, colour, std::array<double, 4>{0, 0, 0, 1}, std::span(&q, 1));
}

}  // namespace zvk_game::fe
