// Layer records into objects. Child records nest without limit, so the
// objects still being filled live on an explicit stack.
#include <bit>
#include <cmath>

#include "zvk_vrell/layer/layer.hpp"

namespace zvk_vrell::layer {

namespace {

using Record = zvk_formats::vso::Layer;

// Words past the end read as 0, so short records need no checks of their own in the code below.
std::uint32_t word(const std::vector<std::uint32_t>& w, std::size_t n) { return n < w.size() ? w[n] : 0; }

// A 16.16 fixed-point word as the f32 it stands for.
float fixed(std::uint32_t w) { return static_cast<float>(static_cast<std::int32_t>(w)) / 65536.0f; }
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// Scales the value's place between minimum and maximum to the last step, cuts the fraction and
// keeps the result within 0 and steps - 1. For 0 to 10 in 11 steps, a value of 5 gives 10 * 0.5 =
// 5, and a value of 20 gives 20, held at 10.
std::uint32_t slider_step(const std::vector<std::uint32_t>& w) {
    const float minimum = fixed(word(w, 0));
    const float maximum = fixed(word(w, 1));
    // Steps - 1 wraps in 32 bits, as the words it came from do.
    const std::uint32_t last = word(w, 2) - 1u;
    const float x = static_cast<float>(static_cast<std::int32_t>(last)) *
                    ((fixed(word(w, 3)) - minimum) / (maximum - minimum));
    std::int32_t step = 0;
    // Equal minimum and maximum divide by zero and leave an infinity or NaN, which keeps step 0.
    // The range test matters as well: converting a float that does not fit an int32 is undefined.
    if (std::isfinite(x) && std::fabs(x) < 2147483648.0f) step = std::max(static_cast<std::int32_t>(x), 0);
    // The comparison is signed. With 0 steps, 0 < 0 fails and `last`, wrapped to 0xFFFFFFFF, is
    // the answer.
    return step < static_cast<std::int32_t>(word(w, 2)) ? static_cast<std::uint32_t>(step) : last;
}

// Spreads the record's words over the slots its kind uses, narrowing each to the slot's width or
// turning flags into 0 or 1. It reads `o.kind` and `o.data`, so both must be set before the call.
// Kinds without a case get no slots.
void initial_slots(Object& o) {
    const auto& w = o.data;
    const auto at = [&](std::size_t n) { return word(w, n); };
    switch (o.kind) {
        case Kind::Menu:
            o.set_slot(0xBC, at(0));
            break;
        case Kind::Sprite:
            o.set_slot(0xBC, at(0));
            o.set_slot(0xC8, at(2) & 0xFF);
            o.set_slot(0xC9, at(3) & 0xFF);
            o.set_slot(0xCA, at(4) & 0xFF);
            o.set_slot(0xCB, at(5) != 0 ? 1 : 0);
            o.set_slot(0xCC, at(6) != 0 ? 1 : 0);
            o.set_slot(0xD2, at(7) & 0xFFFF);
            o.set_slot(0xD4, at(8) & 0xFFFF);
            // Sign-extends the low 16 bits: 0xFFFF is stored as 0xFFFFFFFF.
            o.set_slot(0xD8, static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(at(9) & 0xFFFF))));
            break;
        case Kind::Text:
            o.set_slot(0xBC, at(0));
            o.set_slot(0xC0, at(1));
            o.set_slot(0xC8, at(3));
            break;
        case Kind::Camera: {
            o.set_slot(0xD0, 0);
            o.set_slot(0xE0, 0);
            // Word 8 has a floor of 0.25, also used when the record is too short to hold it. That
            // is why the table below skips word 8.
            o.set_slot(0xEC, bits(w.size() > 8 ? std::max(fixed(at(8)), 0.25f) : 0.25f));
            const std::pair<std::uint16_t, std::size_t> fixed_slots[] = {
                {0xC4, 0}, {0xC8, 1}, {0xCC, 2}, {0xD4, 3}, {0xD8, 4}, {0xDC, 5},
                {0xE4, 6}, {0xE8, 7}, {0xF0, 9}, {0xF4, 10}, {0xF8, 11},
            };
            for (const auto& [slot, n] : fixed_slots) o.set_slot(slot, bits(fixed(at(n))));
            break;
        }
        case Kind::Model:
            o.set_slot(0xBC, at(0));
            o.set_slot(0xC0, at(1));
            break;
        case Kind::AnimatedSprite:
            o.set_slot(0xC0, at(0));
            o.set_slot(0xC4, at(1));
            o.set_slot(0xED, at(3) & 0xFF);
            o.set_slot(0xEE, at(4) & 0xFF);
            o.set_slot(0xEF, at(5) & 0xFF);
            o.set_slot(0xF0, at(6) != 0 ? 1 : 0);
            o.set_slot(0xF1, at(7) != 0 ? 1 : 0);
            o.set_slot(0xFC, at(8));
            o.set_slot(0xF6, at(9) & 0xFFFF);
            o.set_slot(0xF8, at(10) & 0xFFFF);
            // Both start at 1.0 as floats; `animate` later sets them or adds hundredths to them.
            o.set_slot(0x108, bits(1.0f));
            o.set_slot(0x10C, bits(1.0f));
            break;
        case Kind::Particles:
            o.set_slot(0xBC, 1);
            o.set_slot(0x110, 0);
            break;
        case Kind::Slider:
            o.set_slot(0xBC, bits(fixed(at(0))));
            o.set_slot(0xC0, bits(fixed(at(1))));
            o.set_slot(0xC4, at(2));
            o.set_slot(0xC8, slider_step(w));
            break;
        default:
            break;
    }
    if (o.kind == Kind::Sprite) o.extra = at(1);
    // A record too short for word 2 leaves `extra` at its default, where a short sprite record
    // would store 0.
    if ((o.kind == Kind::Text || o.kind == Kind::AnimatedSprite) && w.size() > 2) o.extra = at(2);
}

// The handle of the first object of the layer whose id is `id`, or 0.
std::uint32_t target_handle(std::uint32_t id, const std::vector<Object>& objects,
                            const std::vector<std::size_t>& layer_objects) {
    // Id 0 means no target, even if an object of the layer carries that id.
    if (id == 0) return 0;
    for (std::size_t index : layer_objects) {
        if (objects[index].id == id) return handle(index);
    }
    return 0;
}

// Appends one object and returns its index, which is how parents, children and targets refer to
// it: growing `objects` may move them all, so a reference kept across a call would dangle.
std::size_t create(const Record& r, std::uint8_t kind, std::size_t layer, std::optional<std::size_t> parent,
                   std::vector<Object>& objects, std::vector<std::size_t>& layer_objects) {
    Object o;
    o.parent = parent;
    o.layer = layer;
    o.data = r.fields;
    o.id = r.identifier;
    o.flags = r.flags;
    o.kind = kind;
    initial_slots(o);
    const std::size_t index = objects.size();
    objects.push_back(std::move(o));
    layer_objects.push_back(index);
    // Targets are looked up after the camera itself is in the list, so it can name its own id. An
    // object built later is not found, and its slot is written as 0.
    if (kind == Kind::Camera) {
        Object& cam = objects[index];
        const std::uint32_t first = cam.data.size() > 12 ? cam.data[12] : 0;
        const std::uint32_t second = cam.data.size() > 13 ? cam.data[13] : 0;
        cam.set_slot(0xBC, target_handle(first, objects, layer_objects));
        cam.set_slot(0xC0, target_handle(second, objects, layer_objects));
    }
    return index;
}

// Applies one chunk to `t`, chosen by its four-character tag. Unknown tags do nothing, and missing
// words read as 0.
void apply_chunk(const Record& c, Object& t, const Store& store) {
    const auto p = [&](std::size_t n) { return word(c.words, n); };
    const std::string& tag = c.name;
    if (tag == "POS") {
        t.position = {fixed(p(0)), fixed(p(1)), fixed(p(2)), 0.0f};
    } else if (tag == "POSX" || tag == "POSY" || tag == "POSZ") {
        // The tag's last letter picks the component: 'Y' - 'X' is 1.
        t.position[static_cast<std::size_t>(tag[3] - 'X')] = fixed(p(0));
    } else if (tag == "HEAD") {
        t.rotation[1] = fixed(p(0)) * 0.017453292f;
    } else if (tag == "COL") {
        // The first word picks one channel from 0 to 3, or with 4 sets all four from the next
        // words. Higher values are ignored.
        if (p(0) <= 3) {
            t.colour[p(0)] = fixed(p(1));
        } else if (p(0) == 4) {
            for (std::size_t k = 0; k < 4; ++k) t.colour[k] = fixed(p(k + 1));
        }
    } else if (tag == "SIZE") {
        t.width = static_cast<std::uint16_t>(p(0));
        t.height = static_cast<std::uint16_t>(p(1));
    } else if (tag == "OVNT") {
        if (p(0) >= 1 && p(0) <= 11) t.handlers[p(0)] = p(1);
    } else if (tag == "SLDE") {
        // The order is not ascending: index 2 goes to 0xE0 and index 3 to 0xDC.
        constexpr std::uint16_t slots[] = {0xD4, 0xD8, 0xE0, 0xDC, 0xE4};
        if (p(0) <= 4) t.set_slot(slots[p(0)], p(1));
    } else if (tag == "BMNE") {
        constexpr std::uint16_t slots[] = {0xD0, 0xD4, 0xDC, 0xD8};
        if (p(0) <= 3) t.set_slot(slots[p(0)], p(1));
    } else if (tag == "BMNP") {
        if (p(0) == 1) t.set_slot(0xC4, p(1) & 0xFFFF);
        else if (p(0) == 0) t.set_slot(0xC8, p(1));
    } else if (tag == "TEXt") {
        if (t.kind != Kind::Text) return;
        // Takes the first entry still at -1; once all are filled, further strings are dropped.
        for (std::int16_t& s : t.strings) {
            if (s == -1) {
                s = static_cast<std::int16_t>(p(0) & 0xFFFF);
                break;
            }
        }
    } else if (tag == "ASPD") {
        t.program = c.words;
        // A new program starts at its first word, so the counter in 0xD0 goes back to 0.
        t.set_slot(0xCC, 0);
        t.set_slot(0xD0, 0);
    } else if (tag == "UDTA") {
        // The reader gives a UDTA chunk exactly its n + 2 words.
        const std::uint32_t n = p(0);
        std::vector<std::uint32_t> words(n);
        for (std::size_t k = 0; k < n; ++k) words[k] = p(k + 2);
        const std::uint32_t addr = store(words);
        // The size is in bytes: 2 words give 8. A count of 0 still adds an entry.
        t.user_data.push_back({p(1), addr, 4u * n});
    }
}

// One object record still taking its items: the next item and the object
// that chunks change.
struct Open {
    const Record* record;
    std::size_t index;
    std::size_t next = 0;
    // The object itself at first, then the child finished last.
    std::size_t target;
};

}  // namespace

// Walks the records depth first and returns the indexes of the top objects only. A parent is
// created before its children, so its index is lower. The caller has to link the returned objects
// to `parent`, whose own child list is not touched here.
std::vector<std::size_t> build(std::span<const Record> records, std::size_t layer, std::optional<std::size_t> parent,
                               std::vector<Object>& objects, std::vector<std::size_t>& layer_objects,
                               const Store& store) {
    std::vector<std::size_t> out;
    std::vector<Open> open;
    for (const Record& top : records) {
        if (!top.is_object()) continue;
        const std::uint8_t kind = Kind::from_tag(top.kind);
        if (kind == Kind::None) continue;
        const std::size_t index = create(top, kind, layer, parent, objects, layer_objects);
        out.push_back(index);
        open.push_back({&top, index, 0, index});
        while (!open.empty()) {
            Open& o = open.back();
            if (o.next == o.record->items.size()) {
                const std::size_t done = o.index;
                open.pop_back();
                if (!open.empty()) {
                    objects[open.back().index].children.push_back(done);
                    // Chunks that follow a closed child go to that child, not to the object that
                    // holds both.
                    open.back().target = done;
                }
                continue;
            }
            // The position moves on before a child is pushed, because the push may reallocate the
            // stack and leave `o` dangling.
            const Record& item = o.record->items[o.next++];
            if (item.is_object()) {
                const std::uint8_t child_kind = Kind::from_tag(item.kind);
                // A record of no kind is never opened, so its whole subtree is passed over and the
                // target stays the same.
                if (child_kind == Kind::None) continue;
                const std::size_t child = create(item, child_kind, layer, o.index, objects, layer_objects);
                open.push_back({&item, child, 0, child});
            } else {
                const std::size_t changed = item.name == "OVNT" ? o.index : o.target;
                apply_chunk(item, objects[changed], store);
            }
        }
    }
    return out;
}

}  // namespace zvk_vrell::layer
