/*
 * Rebuilds the drawn frame as textured GUI quads in panel points, and derives from them the boxes
 * the pointer is tested against. build_quads runs over the session's sprites, sparks and texts;
 * each item takes its row's shift and transform from placement and its texture from Paint, and
 * lands in one list that is then sorted by order key. The adjustments from edit_table enter
 * through placement. An item whose placement, texture or font is missing is skipped and the rest
 * still draws. picks_of keeps the list's order, so later boxes lie on top.
 */
#include "zvk_studio/screens/canvas/quads.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "zvk_formats/ffn.hpp"
#include "zvk_frontend/disc/shown.hpp"
#include "zvk_studio/screens/canvas/colour.hpp"
#include "zvk_vrell/draw/quads.hpp"

namespace zvk_studio::screens {

namespace draw = zvk_vrell::draw;

AdjustTable edit_table(const Snapshot& current) {
    AdjustTable table;
    for (const auto& [hash, layer] : current)
        for (const auto& o : layer.objects) {
            // Layouts that report themselves empty get no entry in the table.
            if (o.is_empty()) continue;
            draw::Adjust a;
            // The edge kind is passed on as its number, so the enumerators' values must agree with
            // what the reader of Adjust expects.
            a.pin_x = static_cast<std::uint32_t>(o.pin_x.kind);
            a.fx = o.pin_x.at;
            a.pin_y = static_cast<std::uint32_t>(o.pin_y.kind);
            a.fy = o.pin_y.at;
            a.offset = {o.offset.first, o.offset.second};
            a.scale = o.scale;
            a.hidden = o.hidden;
            // The layer hash is part of the key, so equal ids in different layers stay apart. If a
            // pair repeats, the last one stays.
            table.insert_or_assign(zvk_vrell::frontend::ObjectKey{hash, o.id}, a);
        }
    return table;
}

namespace {

// Reads the low 16 bits as a signed number in which 4096 is one: 0x0800 gives 0.5 and 0xF000 gives
// -1.
float uv_unit(std::uint32_t half) { return static_cast<float>(static_cast<std::int16_t>(half & 0xFFFF)) / 4096.0f; }

bool finite(const Quad& q) {
    return std::all_of(q.corners.begin(), q.corners.end(),
                       [](const gui::Vec2& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

// The per-frame state of one build: the rows' shifts and transforms, each
// worked out once.
struct Builder {
    Session& session;
    Paint& paint;
    gui::Context& context;
    const CanvasView& view;
    const AdjustTable& table;
    Painted out{};
    struct Placement {
        draw::F2 shift{};
        draw::Xf xf{};
    };
    std::unordered_map<std::size_t, std::optional<Placement>> rows{};

    // A row without a shift or transform is stored as an empty entry, so its other items are
    // skipped without asking the session again.
    const std::optional<Placement>& placement(std::uint64_t object) {
        const auto row = static_cast<std::size_t>(object);
        auto found = rows.find(row);
        if (found != rows.end()) return found->second;
        std::optional<Placement> p;
        if (const auto by = session.shift(table, row))
            if (const auto xf = session.drawn.xf_under(session.flow.host, table, view.margin, row))
                p = Placement{*by, *xf};
        return rows.emplace(row, p).first->second;
    }

    // Applies the row's scale, then its offset, and only then the view: 100 with scale 2 and
    // offset 10 reaches view.to_panel as 210.
    gui::Vec2 to_panel(draw::F2 q, const draw::Xf& xf) const {
        return view.to_panel({q[0] * xf.scale[0] + xf.offset[0], q[1] * xf.scale[1] + xf.offset[1]});
    }

    // One infinite or NaN corner drops the whole quad, so the quads built here give finite boxes
    // in picks_of.
    void push(Quad q) {
        if (finite(q)) out.quads.push_back(q);
    }

    // Common end of sprites and sparks. The steps depend on their order: the shift is added first,
    // the shifted corners are refitted to the picture's proportions if it keeps them, and the
    // row's transform comes last.
    void textured(const draw::Quad& quad, const Placement& at, std::size_t row, const CanvasTexture& tex,
                  std::uint8_t cls, std::uint32_t key) {
        zvk_frontend::disc::Corners corners;
        for (std::size_t i = 0; i < 4; ++i) corners[i] = {quad[i].pos[0] + at.shift[0], quad[i].pos[1] + at.shift[1]};
        if (tex.keep_shape)
            corners = zvk_frontend::disc::keep_shape(corners, view.area.first, view.area.second, tex.aspect);
        Quad q;
        q.texture = tex.texture;
        q.row = row;
        q.key = key;
        for (std::size_t i = 0; i < 4; ++i) {
            q.corners[i] = to_panel(corners[i], at.xf);
            // The low half of the word is u and the upper half is v.
            q.uv[i] = {uv_unit(quad[i].uv), uv_unit(quad[i].uv >> 16)};
            q.colours[i] = colour(quad[i].colour, cls);
        }
        push(q);
    }

    void sprites() {
        const auto& disc = *session.disc;
        for (const draw::Sprite& sprite : session.drawn.sprites) {
            const auto& at = placement(sprite.object);
            if (!at) continue;
            const auto keyed = disc.keyed_texture(sprite.tex);
            if (!keyed) continue;
            const auto row = static_cast<std::size_t>(sprite.object);
            // Recorded before the blend mode and the texture are checked, so a row has its
            // picture's name even when no quad is drawn for it. With several sprites on a row the
            // last name stays.
            out.pictures[row] = keyed->first;
            const auto cls = blend_class(sprite.mode[0]);
            if (!cls) continue;
            const auto tex = paint.texture(context, disc, keyed->first);
            if (!tex) continue;
            // Both sizes share one word with the first in the low 16 bits: 256 and 128 give
            // 0x00800100.
            const std::uint32_t size = std::uint32_t{keyed->second.first} | (std::uint32_t{keyed->second.second} << 16);
            const draw::Quad quad = draw::sprite_quad(sprite, size, session.drawn.wipe(sprite.layer));
            textured(quad, *at, row, *tex, *cls, sprite.order);
        }
    }

    void sparks() {
        const auto& disc = *session.disc;
        for (const draw::Spark& spark : session.drawn.sparks) {
            const auto cls = blend_class(spark.mode[0]);
            if (!cls) continue;
            const auto& at = placement(spark.object);
            if (!at) continue;
            const auto keyed = disc.keyed_texture(spark.tex);
            if (!keyed) continue;
            const auto tex = paint.texture(context, disc, keyed->first);
            if (!tex) continue;
            // A spark brings its quad ready made, so there is no size or wipe to work in here, and
            // its texture is not noted in out.pictures.
            textured(spark.quad, *at, static_cast<std::size_t>(spark.object), *tex, *cls, spark.order);
        }
    }

    void texts() {
        auto& disc = *session.disc;
        // Held at 1 or more because the glyph positions below are divided by these.
        const float ax = static_cast<float>(std::max<std::uint32_t>(view.area.first, 1));
        const float ay = static_cast<float>(std::max<std::uint32_t>(view.area.second, 1));
        for (const draw::TextRun& source : session.drawn.texts) {
            const auto& at = placement(source.object);
            if (!at) continue;
            const auto row = static_cast<std::size_t>(source.object);
            const zvk_vrell::text::Units* text = session.flow.host.text(row);
            if (!text) continue;
            // Works on a copy: adding the shift to the run in session.drawn would add it again at
            // the next build of the same frame.
            draw::TextRun run = source;
            run.pos[0] += at->shift[0];
            run.pos[1] += at->shift[1];
            // One tint serves a whole run of vector glyphs, while bitmap text further down takes a
            // colour for each corner.
            const gui::Rgba tint = colour(draw::pack_colour(run.colour), kBlendAlpha);
            if (const auto vector = disc.vector_fonts.find(run.font); vector != disc.vector_fonts.end()) {
                const std::size_t length = text->size();
                // Both ends are clamped to the text. On 12 units, a run from 8 with a count of 10
                // takes units 8 to 11, and one that starts past the end takes none.
                const std::size_t first = std::min<std::size_t>(run.first, length);
                const std::size_t end = std::min<std::size_t>(length, first + run.count);
                const std::u16string chars(text->begin() + static_cast<std::ptrdiff_t>(first),
                                           text->begin() + static_cast<std::ptrdiff_t>(end));
                for (const zvk_text::Placed& g : paint.text.run(vector->second.font, chars, {run.pos[0], run.pos[1]},
                                                                view.area.first, view.area.second)) {
                    const auto tex = paint.glyph(context, g.key);
                    if (!tex) continue;
                    // Scales from the area's pixels to a space of 512 units on each axis, which
                    // the row's transform expects: with an area 1024 wide, x = 100 becomes 50.
                    const float x0 = g.x * 512 / ax, x1 = (g.x + static_cast<float>(g.width)) * 512 / ax;
                    const float y0 = g.y * 512 / ay, y1 = (g.y + static_cast<float>(g.height)) * 512 / ay;
                    Quad q;
                    q.texture = *tex;
                    q.row = row;
                    q.key = run.order;
                    // The two corners with the larger y come first, and the uv list below follows
                    // the same order; changing only one of them would flip the glyph.
                    const std::array<draw::F2, 4> corners{{{x0, y1}, {x1, y1}, {x0, y0}, {x1, y0}}};
                    q.uv = {{{0, 1}, {1, 1}, {0, 0}, {1, 0}}};
                    for (std::size_t i = 0; i < 4; ++i) {
                        q.corners[i] = to_panel(corners[i], at->xf);
                        q.colours[i] = tint;
                    }
                    push(q);
                }
                // A font found among the vector fonts is not tried as a bitmap font, even if none
                // of its glyphs could be drawn.
                continue;
            }
            const zvk_formats::ffn::Ffn* font = disc.bitmap_font(run.font);
            if (!font) continue;
            const auto atlas = paint.atlas(context, disc, run.font);
            if (!atlas) continue;
            const std::uint32_t size = std::uint32_t{font->texture_width} | (std::uint32_t{font->texture_height} << 16);
            // The quads are made from the shifted run, so their corners need only the transform.
            for (const draw::Quad& quad : draw::text_quads(run, *text, *font, size)) {
                Quad q;
                q.texture = *atlas;
                q.row = row;
                q.key = run.order;
                for (std::size_t i = 0; i < 4; ++i) {
                    q.corners[i] = to_panel({quad[i].pos[0], quad[i].pos[1]}, at->xf);
                    q.uv[i] = {uv_unit(quad[i].uv), uv_unit(quad[i].uv >> 16)};
                    q.colours[i] = colour(quad[i].colour, kBlendAlpha);
                }
                push(q);
            }
        }
    }
};

}  // namespace

Painted build_quads(Session& session, Paint& paint, gui::Context& context, const CanvasView& view,
                    const AdjustTable& table) {
    Builder b{session, paint, context, view, table};
    // Without a disc there are no textures or fonts to look up, and the result stays empty.
    if (session.disc) {
        b.sprites();
        b.sparks();
        b.texts();
    }
    // The sort has to be stable: quads with equal keys keep the order of the three passes, so text
    // lies over a sprite of the same order.
    std::stable_sort(b.out.quads.begin(), b.out.quads.end(), [](const Quad& a, const Quad& c) { return a.key < c.key; });
    return std::move(b.out);
}

Picks picks_of(const std::vector<Quad>& quads) {
    Picks picks;
    picks.reserve(quads.size());
    for (const Quad& q : quads) {
        // Quads that belong to no row cannot be picked, so there may be fewer boxes than quads.
        if (!q.row) continue;
        // Starts inside out, so the first corner sets all four sides. Taking the smallest and
        // largest values also copes with corners that a transform has mirrored.
        std::array<float, 4> box{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
        for (const gui::Vec2& p : q.corners) {
            box[0] = std::min(box[0], p.x);
            box[1] = std::min(box[1], p.y);
            box[2] = std::max(box[2], p.x);
            box[3] = std::max(box[3], p.y);
        }
        picks.emplace_back(*q.row, box);
    }
    return picks;
}

}  // namespace zvk_studio::screens
