// The draw-list entries of one object, by its kind.

#include <algorithm>

#include "zvk_vrell/frontend/front_end.hpp"

namespace zvk_vrell::frontend {

using layer::Kind;

namespace {

// Flag bit of an object that is drawn at its own width and height instead of the texture's.
constexpr std::uint32_t kSized = 0x10000;


// Four consecutive 32-bit slots as floats: from 0xC4 it reads 0xC4, 0xC8, 0xCC and 0xD0.
draw::F4 floats(const layer::Object& o, std::uint16_t first) {
    return {o.slot_f32(first), o.slot_f32(static_cast<std::uint16_t>(first + 4)),
            o.slot_f32(static_cast<std::uint16_t>(first + 8)), o.slot_f32(static_cast<std::uint16_t>(first + 12))};
}

// Five slots one byte apart, keeping the low byte of each.
std::array<std::uint8_t, 5> mode_bytes(const layer::Object& o, std::uint16_t first) {
    std::array<std::uint8_t, 5> out{};
    for (std::uint16_t i = 0; i < 5; ++i)
        out[i] = static_cast<std::uint8_t>(o.slot(static_cast<std::uint16_t>(first + i)));
    return out;
}


// The fields sprites and animated sprites fill alike.
draw::Sprite sprite_entry(std::size_t index, const layer::Object& o, const Inherited& s, const draw::TexRef& tex,
                          const draw::Region& clip, std::uint32_t key) {
    // Size, angle, texture origin, mode and pivot are left to the caller, since the two kinds take
    // them from different places.
    draw::Sprite e;
    e.pos = s.pos;
    e.colour = s.colour;
    e.object = index;
    e.id = o.id;
    e.tilt = s.tilt;
    e.order = o.extra;
    e.tex = tex;
    e.flags = o.flags;
    e.clip = clip;
    e.layer = key;
    return e;
}

}  // namespace

// Appends what one object shows to the walk's list, using the position, colour and angles
// inherited from its parents. It also writes back to the object: texture binding, text delay,
// measured text size and particle target. A second call for the same object can therefore give a
// different result.
void FrontEnd::draw_object(std::size_t index, const Inherited& s, draw::Walk& w) {
    layer::Object& o = objects[index];
    const draw::Assets& assets = *w.assets;
    draw::DrawList& list = w.list;
    // The innermost clip region, so the walk must hold at least one.
    const draw::Region clip = w.regions.back();
    const std::uint32_t key = layer_key(o);
    switch (o.kind) {
    case Kind::Sprite: {
        const draw::TexRef tex = shown_tex(index);
        const auto size = assets.texture(tex);
        // Without a known texture size there is nothing to show, and the object's slots stay
        // untouched.
        if (!size) return;
        const auto [tw, th] = *size;
        // Width goes in the low half and height in the high half: 64 x 32 becomes 0x00200040.
        draw::bind_sprite(o, tex, std::uint32_t{tw} | (std::uint32_t{th} << 16));
        draw::Sprite e = sprite_entry(index, o, s, tex, clip, key);
        e.size = (o.flags & kSized) != 0 ? draw::F2{static_cast<float>(o.width), static_cast<float>(o.height)}
                                         : draw::F2{static_cast<float>(tw), static_cast<float>(th)};
        e.angle = s.angle;
        e.u = static_cast<std::uint16_t>(o.slot(0xCE));
        e.v = static_cast<std::uint16_t>(o.slot(0xD0));
        e.mode = mode_bytes(o, 0xC8);
        list.sprites.push_back(e);
        return;
    }
    case Kind::AnimatedSprite: {
        const draw::TexRef tex = shown_tex(index);
        const auto size = assets.texture(tex);
        if (!size) return;
        const auto [tw, th] = *size;
        // When the bind reports true and bit 2 of slot 0xFC is set, the offsets are reset to
        // centre the image. A width of 64 stores -32 as the 16-bit value 0xFFE0.
        if (draw::bind(o, tex) && (o.slot(0xFC) & 2) != 0) {
            o.set_slot(0xF6, static_cast<std::uint16_t>(-static_cast<std::int32_t>(tw / 2)));
            o.set_slot(0xF8, static_cast<std::uint16_t>(-static_cast<std::int32_t>(th / 2)));
        }
        const float sx = o.slot_f32(0x108), sy = o.slot_f32(0x10C);
        // The slots hold offsets from the pivot to the image's corner, so the sign is turned: -32
        // gives a pivot at 32.
        float px = static_cast<float>(-signed16(o.slot(0xF6))), py = static_cast<float>(-signed16(o.slot(0xF8)));
        float bw = tw, bh = th;
        if ((o.flags & kSized) != 0) {
            bw = o.width;
            bh = o.height;
            // The pivot was measured on the texture and has to follow the object's own size.
            px *= size_ratio(o.width, tw);
            py *= size_ratio(o.height, th);
        }
        draw::Sprite e = sprite_entry(index, o, s, tex, clip, key);
        // Size and pivot take the same scale, so the image grows around its pivot.
        e.size = {sx * bw, sy * bh};
        e.pivot = {sx * px, sy * py};
        // The angle comes from the object's own slot, where plain sprites use the inherited one.
        e.angle = o.slot_f32(0x110);
        e.u = static_cast<std::uint16_t>(o.slot(0xF2));
        e.v = static_cast<std::uint16_t>(o.slot(0xF4));
        e.mode = mode_bytes(o, 0xED);
        list.sprites.push_back(e);
        return;
    }
    case Kind::Text: {
        // Counts the delay down by one per call: a value of 3 suppresses three calls, and the
        // fourth draws.
        if (const std::uint32_t wait = o.slot(0xEC); wait != 0) {
            o.set_slot(0xEC, wait - 1);
            return;
        }
        const layout::Metrics* font = assets.font(o.slot(0xC0));
        if (!font) return;
        auto laid = layout_text(index, *font, inline_measurer(o.layer, assets));
        if (!laid) return;
        // The measured size is stored even when the layout has no lines to draw.
        o.set_slot(0xD4, laid->width);
        o.set_slot(0xD6, laid->height);
        if (o.layer < layers.size()) {
            // Icons inside the text are objects of the same layer. The first one with the icon's
            // id is moved to the place the layout left for it.
            for (const layout::Placed& icon : laid->placed) {
                for (std::size_t i : layers[o.layer].objects) {
                    if (i >= objects.size() || objects[i].id != icon.id) continue;
                    objects[i].position[0] = icon.x;
                    objects[i].position[1] = icon.y;
                    break;
                }
            }
        }
        const layer::Object& t = objects[index];
        const std::size_t n = laid->lines.size();
        for (std::size_t i = 0; i < n; ++i) {
            const layout::Line& line = laid->lines[i];
            draw::TextRun r;
            r.pos = {s.pos[0] + line.x, s.pos[1] + line.y, s.pos[2], s.pos[3]};
            r.colour = s.colour;
            // A line's own colour replaces the inherited one, but its alpha is multiplied, so 0.5
            // within a parent at 0.5 gives 0.25 and the line still fades with its parents.
            if (line.coloured != 0) r.colour = {line.colour[0], line.colour[1], line.colour[2], line.colour[3] * s.colour[3]};
            r.object = index;
            // Ids count down by line: three lines of an object with id 10 get 13, 12 and 11.
            r.id = static_cast<std::int32_t>(t.id + static_cast<std::uint32_t>(n - i));
            r.font = t.slot(0xC0);
            r.order = t.extra;
            r.flags = t.flags;
            r.effects = t.slot(0xC8);
            r.clip = clip;
            r.layer = key;
            r.first = line.start;
            r.count = line.count;
            list.texts.push_back(r);
        }
        return;
    }
    // The list has one camera, so the last one walked is kept.
    case Kind::Camera: list.camera = index; return;
    case Kind::Model: {
        draw::Model e;
        // Models use their own position and rotation, not the inherited ones.
        e.pos = o.position;
        e.quat = floats(o, 0xC4);
        e.object = index;
        e.id = o.id;
        e.resource = o.slot(0xBC);
        e.euler = o.rotation;
        e.order = o.extra;
        e.aux = o.slot(0xC0);
        e.clip = clip;
        e.use_quat = static_cast<std::uint8_t>(o.slot(0xD4));
        list.models.push_back(e);
        return;
    }
    case Kind::Puppet: {
        draw::Puppet e;
        // When the low byte of slot 0x130 is set, position and rotation come from slots. Otherwise
        // the object's position is used with the identity quaternion.
        if ((o.slot(0x130) & 0xFF) != 0) {
            e.pos = floats(o, 0xDC);
            e.quat = floats(o, 0xCC);
        } else {
            e.pos = o.position;
            e.quat = {0, 0, 0, 1};
        }
        e.use_quat = (o.slot(0x131) & 0xFF) != 0 ? 1 : 0;
        // The tag tells whether the matrix was filled in.
        if (auto root = puppet_root(index)) {
            e.root_tag = 1;
            e.root_matrix = *root;
        }
        // A puppet that was given no animation set keeps the entry's default pose.
        if (auto it = puppets.find(index); it != puppets.end()) e.pose = it->second.character.control.pose;
        e.layer = key;
        e.object = index;
        e.id = o.id;
        e.clip = clip;
        list.puppets.push_back(std::move(e));
        return;
    }
    case Kind::Particles: {
        // Runs once per request: the target's id is looked up in the layer, and the request is
        // then cleared so later calls skip the search.
        if ((o.slot(0x110) & 0xFF) != 0) {
            std::uint32_t target = 0;
            if (o.layer < layers.size()) {
                for (std::size_t i : layers[o.layer].objects) {
                    if (i < objects.size() && objects[i].id == o.slot(0xC0)) {
                        // Stored as index plus one, which leaves 0 to mean that no object has the
                        // id.
                        target = static_cast<std::uint32_t>(i) + 1;
                        break;
                    }
                }
            }
            o.set_slot(0x10C, target);
            o.set_slot(0x110, 0);
        }
        // Particle objects beyond the limit are left out of this list.
        if (list.particles.size() < draw::kMaxParticles) list.particles.push_back(index);
        return;
    }
    default: return;
    }
}

}  // namespace zvk_vrell::frontend
