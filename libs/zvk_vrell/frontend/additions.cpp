// Keeps the sprites that packs add to a layer in step with the packs'
// layouts. Added objects are told from the script's own by their marker;
// one that leaves the layouts is taken out of its layer but keeps its
// index, since a script may still hold its handle.

#include <algorithm>
#include <bit>

#include "zvk_vrell/frontend/front_end.hpp"

namespace zvk_vrell::frontend {

using layer::Kind;

namespace {

constexpr std::uint32_t kOwnSize = 0x10000;
// The slots an added animated sprite copies from the script's sprite that it is modelled on.
constexpr std::array<std::uint16_t, 14> kTemplateSlots = {0xC4, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF2,
                                                          0xF4, 0xF6, 0xF8, 0xFC, 0x108, 0x10C, 0x110};

// Removes every occurrence, and does nothing when the value is absent.
void erase(std::vector<std::size_t>& list, std::size_t value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

bool added(const layer::Object& o) { return o.layer_hash == kAdditionMarker; }

}  // namespace

// Inactive layers keep their additions as they are until a sync finds them active.
void FrontEnd::sync_additions() {
    for (std::size_t l = 0; l < layers.size(); ++l)
        if (layers[l].active) sync_layer_additions(l);
}

// Brings one layer in line with its layout in two passes: added objects no longer listed are taken
// out, then each entry is matched to an object or given a new one, hung in place and refreshed.
// Repeating it with the same layout creates nothing new.
void FrontEnd::sync_layer_additions(std::size_t index) {
    if (index >= layers.size()) return;
    static const std::vector<SpriteAdd> none;
    // A layer without an entry gets an empty list, so all its added objects are taken out.
    const auto listed = additions.find(layers[index].hash);
    const std::vector<SpriteAdd>& adds = listed != additions.end() ? listed->second : none;

    // Clears both directions of the link as well as the root list, so the object can be hung
    // elsewhere without appearing twice.
    const auto unhang = [&](std::size_t i) {
        if (const auto p = objects[i].parent; p && *p < objects.size()) erase(objects[*p].children, i);
        objects[i].parent.reset();
        erase(layers[index].roots, i);
    };
    const auto take_out = [&](std::size_t i) {
        unhang(i);
        erase(layers[index].objects, i);
    };
    // The first object of the layer that passes `test`.
    const auto first = [&](auto test) -> std::optional<std::size_t> {
        for (std::size_t i : layers[index].objects)
            if (i < objects.size() && test(objects[i], i)) return i;
        return std::nullopt;
    };

    // Copied because `take_out` edits the list that the loop would be reading.
    const std::vector<std::size_t> before = layers[index].objects;
    for (std::size_t i : before) {
        if (i >= objects.size() || !added(objects[i])) continue;
        const std::uint32_t id = objects[i].id;
        if (std::none_of(adds.begin(), adds.end(), [id](const SpriteAdd& a) { return a.id == id; })) take_out(i);
    }

    for (const SpriteAdd& a : adds) {
        const std::uint8_t kind = a.animate != 0 ? Kind::AnimatedSprite : Kind::Sprite;
        auto at = first([&](const layer::Object& o, std::size_t) { return added(o) && o.id == a.id && o.kind == kind; });
        if (!at) {
            // An entry that switched between still and animated cannot reuse its object: the old
            // one is taken out and a new index is used.
            if (auto other = first([&](const layer::Object& o, std::size_t) { return added(o) && o.id == a.id; }))
                take_out(*other);
            layer::Object o;
            o.layer = index;
            o.layer_hash = kAdditionMarker;
            o.id = a.id;
            o.kind = kind;
            if (kind == Kind::AnimatedSprite) {
                // The model must be one of the script's own objects, never another addition with
                // the same id.
                const auto from = first([&](const layer::Object& t, std::size_t) { return !added(t) && t.id == a.animate; });
                if (from) {
                    const layer::Object& t = objects[*from];
                    o.program = t.program;
                    for (std::uint16_t s : kTemplateSlots) o.set_slot(s, t.slot(s));
                } else {
                    o.set_slot(0xC4, 1);
                    // Slots hold 32-bit words, so a float is stored as its bits.
                    o.set_slot(0x108, std::bit_cast<std::uint32_t>(1.0f));
                    o.set_slot(0x10C, std::bit_cast<std::uint32_t>(1.0f));
                }
            }
            // The size before the push is the new object's index. It has no parent and is not yet
            // a root, so the placement below always hangs it.
            at = objects.size();
            objects.push_back(std::move(o));
            layers[index].objects.push_back(*at);
        }
        const std::size_t i = *at;

        // A wanted parent that hangs under this object would close a loop:
        // the object goes to the top instead, as with a missing parent.
        std::optional<std::size_t> wanted;
        // Only objects already in the layer are found. A child listed before its newly added
        // parent goes to the top first and moves under it at the next sync.
        if (a.parent != 0)
            wanted = first([&](const layer::Object& o, std::size_t j) { return j != i && o.id == a.parent; });
        if (wanted) {
            std::optional<std::size_t> up = wanted;
            // The step limit ends the climb even if the existing parents already form a cycle.
            for (std::size_t steps = 0; up && *up < objects.size() && steps <= objects.size(); ++steps) {
                if (*up == i) {
                    wanted.reset();
                    break;
                }
                up = objects[*up].parent;
            }
        }
        const std::vector<std::size_t>& roots = layers[index].roots;
        const bool in_place = wanted ? objects[i].parent == wanted
                                     : !objects[i].parent && std::find(roots.begin(), roots.end(), i) != roots.end();
        // An object already in the right place is left alone, which keeps its position among its
        // siblings.
        if (!in_place) {
            unhang(i);
            if (wanted) {
                objects[*wanted].children.push_back(i);
                objects[i].parent = wanted;
            } else {
                layers[index].roots.push_back(i);
            }
        }

        // Taken only now because the push above may move the whole array. The fields below are
        // rewritten at every sync, so layout edits reach existing objects too.
        layer::Object& o = objects[i];
        o.position = {a.pos[0], a.pos[1], 0.0f, 0.0f};
        o.extra = a.order;
        o.width = a.size[0];
        o.height = a.size[1];
        // One non-zero side is enough to use the entry's size; 0 by 0 clears the flag again.
        o.flags = a.size[0] != 0 || a.size[1] != 0 ? o.flags | kOwnSize : o.flags & ~kOwnSize;
        if (kind == Kind::Sprite) {
            o.set_slot(0xBC, a.image);
            o.set_slot(0xC8, 2);
        } else {
            o.set_slot(0xC0, a.image);
            // Fills in a value only if the model supplied neither this slot nor a program.
            if (o.slot(0xED) == 0 && o.program.empty()) o.set_slot(0xED, 2);
        }
    }
}

}  // namespace zvk_vrell::frontend
