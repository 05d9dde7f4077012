// Placing, measuring and clipping front-end objects over their layer's tree.
// Script data can nest objects as deep as it likes, so both walks keep their
// own stacks instead of recursing.

#include "zvk_vrell/frontend/geometry.hpp"

#include <cmath>

#include "zvk_vrell/frontend/front_end.hpp"

namespace zvk_vrell::frontend {

using layer::Kind;

namespace {

// Objects are placed by summing positions down the tree, and their sizes are folded back up from
// children to parents. measure runs the extent walk and stores its results in object slots; the
// draw walk later reads those slots to place clip regions, so measuring has to come first for the
// regions to be current. Both walks place an object through own_offset, which depends on the
// texture shown_tex picks. Host adjustments enter only the draw walk and adjusted_above, so
// measured values do not contain them.
constexpr std::uint32_t kNoDraw = 0x4 | 0x8, kSized = 0x10000, kClipA = 0x20000, kClipB = 0x40000, kClipC = 0x80000,
                        kClipWide = 0x100000;
constexpr std::size_t kMaxRegions = 16;

std::int32_t s32(std::uint32_t v) { return static_cast<std::int32_t>(v); }




// The first matching flag wins, in the order A, B, C, and the wide flag counts only together with
// A: 0x120000 gives 0x8001, 0x60000 gives 1. A result of 0 means the object does not clip.
std::uint16_t clip_kind(std::uint32_t flags) {
    if ((flags & kClipA) != 0) return (flags & kClipWide) != 0 ? 0x8001 : 1;
    if ((flags & kClipB) != 0) return 2;
    if ((flags & kClipC) != 0) return 4;
    return 0;
}

}  // namespace

std::uint16_t region_number(float v) {
    // The conversion to a 32-bit integer is defined only within its range, so other values stop
    // here. Going through a signed integer lets negatives wrap: -1.5 becomes -1 and then 0xFFFF,
    // and 70000 becomes 4464.
    if (!std::isfinite(v) || std::fabs(v) >= 2147483648.0f) return 0;
    return static_cast<std::uint16_t>(static_cast<std::int32_t>(v));
}

// Animated sprites keep their texture id and frame in different slots from the other kinds. The
// frame is cut to its low byte, so 0x103 shows frame 3.
draw::TexRef FrontEnd::shown_tex(std::size_t object) const {
    const layer::Object& o = objects[object];
    draw::TexRef tex;
    if (o.kind == Kind::AnimatedSprite) {
        tex.id = static_cast<std::int32_t>(o.slot(0xC0));
        tex.frame = static_cast<std::uint8_t>(o.slot(0xC8));
    } else {
        tex.id = static_cast<std::int32_t>(o.slot(0xBC));
        tex.frame = static_cast<std::uint8_t>(o.slot(0xFF0C));
    }
    tex.owner = o.layer_hash;
    // A replacement image is looked up by layer key and object id. It changes the id and the owner
    // but keeps the frame.
    if (!images.empty()) {
        if (auto it = images.find({layer_key(o), o.id}); it != images.end()) {
            tex.id = static_cast<std::int32_t>(it->second);
            tex.owner = draw::kPackImage;
        }
    }
    return tex;
}

// Adds to pos instead of setting it, so a caller can pass a running position, or zeros to get the
// offset alone. Only x and y change, and kinds other than the two sprite kinds add nothing.
void FrontEnd::own_offset(std::size_t object, draw::F4& pos, const draw::Assets& assets) const {
    const layer::Object& o = objects[object];
    if (o.kind == Kind::Sprite) {
        const std::uint32_t mode = o.slot(0xD8);
        if ((mode & 3) == 0) return;
        float x = static_cast<float>(signed16(o.slot(0xD2))), y = static_cast<float>(signed16(o.slot(0xD4)));
        if ((mode & 2) != 0) {
            const draw::TexRef tex = shown_tex(object);
            // Bit 31 marks the tag as set and the frame sits from bit 23 up: frame 3 gives
            // 0x81800000.
            const std::uint32_t tag = 0x80000000u | (std::uint32_t{tex.frame} << 23);
            // If the tag or id in the slots belongs to another texture, the stored offset is stale
            // and half the current texture is used instead. The halving is in whole texels, so a
            // width of 65 gives -32. Without a texture the stored offset stays.
            if (o.slot(0xFF00) != tag || o.slot(0xFF04) != static_cast<std::uint32_t>(tex.id)) {
                if (auto size = assets.texture(tex)) {
                    x = static_cast<float>(-(size->first / 2));
                    y = static_cast<float>(-(size->second / 2));
                }
            }
        }
        pos[0] += x;
        pos[1] += y;
    } else if (o.kind == Kind::AnimatedSprite) {
        const float sx = o.slot_f32(0x108), sy = o.slot_f32(0x10C);
        float x = static_cast<float>(s32(o.slot(0x100))) * sx, y = static_cast<float>(s32(o.slot(0x104))) * sy;
        if ((o.slot(0xFC) & 3) != 0) {
            float fx = static_cast<float>(signed16(o.slot(0xF6))), fy = static_cast<float>(signed16(o.slot(0xF8)));
            // The stored offset is in texels, so a sized sprite stretches it with the picture: 64
            // wide over 32 texels turns -16 into -32, before the object's own scale is applied.
            if ((o.flags & kSized) != 0) {
                if (auto size = assets.texture(shown_tex(object))) {
                    fx *= size_ratio(o.width, size->first);
                    fy *= size_ratio(o.height, size->second);
                }
            }
            x += sx * fx;
            y += sy * fy;
        }
        pos[0] += x;
        pos[1] += y;
    }
}

// The object's own size, without children or offset. The sized flag makes width and height count
// for sprites, text and animated sprites; the other kinds use them regardless.
draw::F4 FrontEnd::own_extent(std::size_t object, const draw::Assets& assets) const {
    const layer::Object& o = objects[object];
    const bool sized = (o.flags & kSized) != 0;
    const float w = o.width, h = o.height;
    switch (o.kind) {
    case Kind::Sprite:
        if (sized) return {w, h, 0, 0};
        // A zero tag means no size has been stored yet, and the sprite then measures zero. The
        // size holds the width in the low half and the height in the high half: 0x00200040 is 64
        // by 32.
        if (o.slot(0xFF00) != 0) {
            const std::uint32_t size = o.slot(0xFF08);
            return {static_cast<float>(size & 0xFFFF), static_cast<float>(size >> 16), 0, 0};
        }
        return {};
    case Kind::Text:
        if (sized) return {w, h, 0, 0};
        return {static_cast<float>(o.slot(0xD4) & 0xFFFF), static_cast<float>(o.slot(0xD6) & 0xFFFF), 0, 0};
    case Kind::AnimatedSprite: {
        const float sx = o.slot_f32(0x108), sy = o.slot_f32(0x10C);
        if (sized) return {sx * w, sy * h, 0, 0};
        if (auto size = assets.texture(shown_tex(object)))
            return {sx * static_cast<float>(size->first), sy * static_cast<float>(size->second), 0, 0};
        return {};
    }
    default: return {w, h, 0, 0};
    }
}

// Visits the tree in post-order: a frame stays on the stack until its children are done, and its
// record is written when it leaves. The root's record therefore comes last, and its values are the
// result. Nothing in the objects changes here.
Extent FrontEnd::extent_walk(std::size_t object, const draw::F3& origin, const draw::Assets& assets,
                             std::vector<ExtentRecord>& records) const {
    struct Frame {
        std::size_t object;
        draw::F4 pos;
        draw::F4 extent;
        std::size_t next = 0;
    };
    const auto open = [&](std::size_t o, const draw::F3& from) {
        const layer::Object& obj = objects[o];
        Frame f{o, {from[0] + obj.position[0], from[1] + obj.position[1], from[2] + obj.position[2], 0}, {}};
        own_offset(o, f.pos, assets);
        const draw::F4 own = own_extent(o, assets);
        f.extent = {own[0], own[1], 0, 0};
        return f;
    };
    std::vector<Frame> stack;
    stack.push_back(open(object, origin));
    Extent done;
    while (!stack.empty()) {
        Frame& top = stack.back();
        const auto& children = objects[top.object].children;
        if (top.next < children.size()) {
            // The index moves on before the push, because growing the stack can invalidate top.
            // Child indices beyond the object table are skipped.
            const std::size_t c = children[top.next++];
            if (c < objects.size()) {
                const draw::F3 from{top.pos[0], top.pos[1], top.pos[2]};
                stack.push_back(open(c, from));
            }
            continue;
        }
        // Starting from zeros yields the offset alone. It is added after the children have been
        // folded in: a width of 64 with an offset of -32 is recorded as 32.
        draw::F4 offset{};
        own_offset(top.object, offset, assets);
        top.extent[0] += offset[0];
        top.extent[1] += offset[1];
        records.push_back({top.pos, top.object, top.extent});
        done = {top.pos, top.extent};
        stack.pop_back();
        if (stack.empty()) break;
        Frame& parent = stack.back();
        // The child's far edge is measured from the parent's start: a child at 30 with extent 50
        // inside a parent at 10 reaches 70. The maximum means a child can enlarge the parent but
        // not shrink it.
        parent.extent[0] = std::max(parent.extent[0], done.pos[0] + done.extent[0] - parent.pos[0]);
        parent.extent[1] = std::max(parent.extent[1], done.pos[1] + done.extent[1] - parent.pos[1]);
        parent.extent[2] = std::max(parent.extent[2], done.pos[2] + done.extent[2] - parent.pos[2]);
    }
    return done;
}

draw::F4 FrontEnd::measure(std::size_t object, const draw::F3& origin, const draw::Assets& assets) {
    std::vector<ExtentRecord> records;
    const Extent e = extent_walk(object, origin, assets, records);
    // Positions go to slots 0x3C to 0x48 and extents to 0x4C to 0x58, children included. Writing
    // after the walk lets inline_extent share that walk without touching any object.
    for (const ExtentRecord& r : records) {
        layer::Object& o = objects[r.object];
        for (std::uint16_t i = 0; i < 4; ++i) {
            o.set_slot_f32(static_cast<std::uint16_t>(0x3C + 4 * i), r.pos[i]);
            o.set_slot_f32(static_cast<std::uint16_t>(0x4C + 4 * i), r.extent[i]);
        }
    }
    return e.extent;
}

// The first object in the layer whose id equals the code is measured from the origin. An unknown
// layer or code gives no value, which differs from an extent of zero.
std::optional<draw::F2> FrontEnd::inline_extent(std::size_t layer, std::uint32_t code,
                                                const draw::Assets& assets) const {
    if (layer >= layers.size()) return std::nullopt;
    for (std::size_t i : layers[layer].objects) {
        if (i >= objects.size() || objects[i].id != code) continue;
        std::vector<ExtentRecord> records;
        const Extent e = extent_walk(i, {0, 0, 0}, assets, records);
        return draw::F2{e.extent[0], e.extent[1]};
    }
    return std::nullopt;
}

std::pair<bool, draw::F2> FrontEnd::adjusted_above(std::size_t object) const {
    draw::F2 sum{};
    if (adjustments.empty()) return {false, sum};
    std::optional<std::size_t> at = object;
    // Starts at the object itself and climbs through its parents. The step limit ends the climb if
    // the parent links form a loop.
    for (std::size_t steps = 0; at && *at < objects.size() && steps <= objects.size(); ++steps) {
        const layer::Object& o = objects[*at];
        if (auto it = adjustments.find({layer_key(o), o.id}); it != adjustments.end()) {
            // The sum returned with a hidden object covers only the levels below it.
            if (it->second.hidden) return {true, sum};
            sum[0] += it->second.offset[0];
            sum[1] += it->second.offset[1];
        }
        at = o.parent;
    }
    return {false, sum};
}

void FrontEnd::walk(std::size_t root, const Inherited& first, const draw::Moved& parent, draw::Walk& w) {
    // A stack entry is either an object still to be visited, with what its parent hands down, or a
    // marker that closes a clip region.
    struct Step {
        std::size_t object = 0;
        Inherited in;
        draw::Moved moved;
        bool leave = false;  // pops the region the object appended
    };
    static const draw::Adjust neutral{};
    const draw::Assets& assets = *w.assets;
    draw::DrawList& list = w.list;
    std::vector<Step> stack;
    stack.push_back({root, first, parent, false});
    while (!stack.empty()) {
        Step step = std::move(stack.back());
        stack.pop_back();
        if (step.leave) {
            w.regions.pop_back();
            continue;
        }
        const std::size_t index = step.object;
        if (index >= objects.size()) continue;
        const Inherited& in = step.in;
        const std::uint32_t key = layer_key(objects[index]);
        const draw::Adjust* a = &neutral;
        if (!adjustments.empty()) {
            if (auto it = adjustments.find({key, objects[index].id}); it != adjustments.end()) a = &it->second;
        }
        // The children have not been pushed yet, so the whole subtree disappears and no region is
        // left open.
        if (a->hidden) continue;
        const layer::Object& o = objects[index];
        const draw::F2 p{in.pos[0] + o.position[0] + a->offset[0], in.pos[1] + o.position[1] + a->offset[1]};
        const draw::Moved m = step.moved.with(*a, p, extension);
        const draw::Xf xf = m.xf();
        if (!xf.is_identity()) list.xfs.emplace_back(index, xf);
        // Recorded before own_offset is applied, and with the accumulated offset taken back out.
        list.origins.emplace_back(index, draw::F2{p[0] - m.offset[0], p[1] - m.offset[1]});

        bool appended = false;
        if (const std::uint16_t kind = clip_kind(o.flags); kind != 0) {
            const bool sized = (o.flags & kSized) != 0;
            // An unsized object clips to its measured extent, truncated before scaling: 64.9 at
            // scale 1.5 gives 64 * 1.5 = 96, not 97.
            const float rw = sized ? o.width : region_number(o.slot_f32(0x4C));
            const float rh = sized ? o.height : region_number(o.slot_f32(0x50));
            // Counts even when the list is full, so a region's id does not depend on whether
            // earlier ones were kept. With a full list appended stays false, and no marker will
            // pop a region belonging to another object.
            ++w.region_count;
            if (w.regions.size() <= kMaxRegions) {
                draw::Region r;
                r.kind = kind;
                r.id = w.region_count;
                // The measured position lacks the adjustments, so they are added before scaling:
                // slot 10, offset 5, scale 2 and a transform offset of 100 give 130.
                r.x = region_number(xf.offset[0] + (o.slot_f32(0x3C) + m.offset[0]) * xf.scale[0]);
                r.y = region_number(xf.offset[1] + (o.slot_f32(0x40) + m.offset[1]) * xf.scale[1]);
                r.w = region_number(xf.scale[0] * rw);
                r.h = region_number(xf.scale[1] * rh);
                w.regions.push_back(r);
                appended = true;
            }
        }

        Inherited s;
        s.pos = {p[0], p[1], in.pos[2] + o.position[2], in.pos[3] + o.position[3]};
        own_offset(index, s.pos, assets);
        // Colours multiply down the tree, so 0.5 under 0.5 becomes 0.25, whereas tilt and angle
        // add.
        for (std::size_t i = 0; i < 4; ++i) s.colour[i] = o.colour[i] * in.colour[i];
        s.tilt = {in.tilt[0] + o.rotation[0], in.tilt[1] + o.rotation[1]};
        s.angle = in.angle + o.rotation[2];

        // Either bit hides the object alone; its region and its children are still processed.
        if ((o.flags & kNoDraw) == 0) draw_object(index, s, w);

        // Pushed before the children, so it is popped after the last of their subtrees and the
        // region covers them all.
        if (appended) stack.push_back({0, {}, {}, true});
        const layer::Object& after = objects[index];  // drawing may have moved inline objects, never this list
        Inherited down = s;
        // The shift reaches only the children; the menu itself was drawn at its unshifted
        // position.
        if (after.kind == Kind::PageMenu) {
            down.pos[0] -= after.slot_f32(0x100);
            down.pos[1] -= after.slot_f32(0x104);
            down.pos[2] -= after.slot_f32(0x108);
        }
        // Pushed last child first, so children are visited in order.
        for (auto it = after.children.rbegin(); it != after.children.rend(); ++it)
            stack.push_back({*it, down, m, false});
    }
}

}  // namespace zvk_vrell::frontend
