// Text objects resolve their string ids to held strings and keep their laid
// out size; menus keep their selection and mirror it into the data store.

#include <array>

#include "zvk_vrell/frontend/front_end.hpp"

namespace zvk_vrell::frontend {

using zvk_core::fail;
using layer::Kind;

namespace {

// kHeld stores the index of the held string plus one, so 0 means the object holds nothing.
constexpr std::uint16_t kStringId = 0xBC, kFont = 0xC0, kHeld = 0xC4, kEffects = 0xC8, kWidth = 0xD4,
                        kHeight = 0xD6, kOffset = 0xE8;
// Menus use the same slot numbers as texts for other things: 0xC0 is a font on a text but the
// selected handle on a menu. Check an object's kind before touching these slots.
constexpr std::uint16_t kSelected = 0xC0, kStart = 0xC4, kMirror = 0xC8, kMirrorAddr = 0xCC;
constexpr std::uint32_t kSelectable = 0x10, kSizedX = 0x10000, kSizedY = 0x20000;
constexpr std::uint16_t kDefaultWrap = 512;

// Writes the low byte first, so 0x0102 goes out as 02 01, and turns a memory fault into a vm
// error.
vm::Result<void> write_u16(memory::Memory& memory, std::uint32_t addr, std::uint16_t v) {
    const std::array<std::uint8_t, 2> bytes{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    if (auto w = memory.write(addr, bytes); !w) return fail(vm::Error::memory(w.error()));
    return {};
}

}  // namespace

// An object whose layer index is past the list falls back to the hash it carries itself, so its
// overrides are still found.
std::uint32_t FrontEnd::layer_key(const layer::Object& o) const {
    return o.layer < layers.size() ? layers[o.layer].hash : o.layer_hash;
}

// An override wins over the held string and shows even when the object holds nothing. The pointer
// leads into the override map or the string slots, so don't keep it across a change to either.
const text::Units* FrontEnd::text(std::size_t object) const {
    if (object >= objects.size()) return nullptr;
    const layer::Object& o = objects[object];
    if (!overrides.empty()) {
        if (auto it = overrides.find({layer_key(o), o.id}); it != overrides.end()) return &it->second;
    }
    return held_text(o);
}

const text::Units* FrontEnd::held_text(const layer::Object& o) const {
    const std::uint32_t n = o.slot(kHeld);
    // Slot value 1 means string slot 0. Scripts can write this number, so one past the slots reads
    // as no text.
    if (!strings || n == 0 || n - 1 >= strings->slots().size()) return nullptr;
    const auto& held = strings->slots()[n - 1].text;
    return held ? &*held : nullptr;
}

// Skips the overrides on purpose of its callers' view: a script gets a copy of the held string
// even while text() shows another.
std::optional<text::Units> FrontEnd::script_text(std::size_t object) const {
    if (object >= objects.size()) return std::nullopt;
    const text::Units* held = held_text(objects[object]);
    return held ? std::optional<text::Units>(*held) : std::nullopt;
}

void FrontEnd::reformat(const memory::Memory& memory, std::size_t object) {
    if (object >= objects.size()) return;
    const std::uint32_t id = objects[object].slot(kStringId);
    // Returns before the release, so an object with id 0 keeps its old hold and size.
    if (id == 0 || !strings) return;
    const std::uint32_t held = objects[object].slot(kHeld);
    // A script can write any number here; one past the held slots holds nothing.
    if (held != 0) strings->release(held - 1);
    // Cleared before the acquire, so a failed or empty acquire leaves 0 and format_texts tries the
    // object again.
    objects[object].set_slot(kHeld, 0);
    const DataStoreView values(datastore, memory);
    if (auto got = strings->acquire(id, objects[object].slot(kOffset), values); got && *got)
        objects[object].set_slot(kHeld, **got + 1);
    // Without assets or a font the new hold stands and the old size stays in the slots.
    if (!assets) return;
    const layout::Metrics* font = assets->font(objects[object].slot(kFont));
    if (!font) return;
    // Measures what text() returns, so an override sets the size even if the acquire above found
    // nothing.
    if (auto laid = layout_text(object, *font, inline_measurer(objects[object].layer, *assets))) {
        objects[object].set_slot(kWidth, laid->width);
        objects[object].set_slot(kHeight, laid->height);
    }
}

std::optional<layout::Layout> FrontEnd::layout_text(std::size_t object, const layout::Metrics& font,
                                                    const layout::IconLookup& icons) const {
    const text::Units* units = text(object);
    if (!units) return std::nullopt;
    const layer::Object& o = objects[object];
    std::uint16_t wrap = kDefaultWrap;
    // Bounded by the object count, so a parent loop cannot hang the walk up.
    std::optional<std::size_t> up = o.parent;
    for (std::size_t steps = 0; up && *up < objects.size() && steps < objects.size(); ++steps) {
        const layer::Object& a = objects[*up];
        // Either flag ends the walk, and the width is taken even from an ancestor sized only in Y.
        // With no sized ancestor the wrap stays at 512.
        if ((a.flags & (kSizedX | kSizedY)) != 0) {
            wrap = a.width;
            break;
        }
        up = a.parent;
    }
    layout::Params params;
    // Only the low 16 bits of each of the object's strings values serve as a tab.
    for (std::size_t i = 0; i < params.tabs.size(); ++i) params.tabs[i] = static_cast<std::uint16_t>(o.strings[i]);
    params.flags = o.slot(kEffects);
    params.wrap_allowance = o.position[0];
    params.icon_drop = o.position[1];
    params.wrap_width = wrap;
    return layout::layout(*units, font, icons, params);
}

// Touches only text objects that hold nothing, so repeated calls take no second hold on a string.
void FrontEnd::format_texts(const memory::Memory& memory, std::size_t layer) {
    if (layer >= layers.size()) return;
    const std::vector<std::size_t> list = layers[layer].objects;
    for (std::size_t i : list) {
        if (i < objects.size() && objects[i].kind == Kind::Text && objects[i].slot(kHeld) == 0) reformat(memory, i);
    }
}

// Zeroing the slot after the release keeps a second call from giving the same hold back twice. The
// laid-out size stays as it was.
void FrontEnd::release_texts(std::size_t layer) {
    if (layer >= layers.size() || !strings) return;
    for (std::size_t i : layers[layer].objects) {
        if (i >= objects.size() || objects[i].kind != Kind::Text) continue;
        const std::uint32_t held = objects[i].slot(kHeld);
        if (held == 0) continue;
        strings->release(held - 1);
        objects[i].set_slot(kHeld, 0);
    }
}

vm::Result<void> FrontEnd::menu_construct(const memory::Memory& memory, std::size_t menu) {
    if (menu >= objects.size()) return {};
    layer::Object& m = objects[menu];
    // A mirror entry that exists overrides the start slot with its 16-bit value, and its address
    // is kept for select() to write to. If the read fails, the address slot is already set but the
    // selection is untouched.
    if (const std::uint32_t name = m.slot(kMirror); name != 0) {
        if (const Entry* e = entry(name)) {
            m.set_slot(kMirrorAddr, e->address);
            auto v = memory.u16(e->address);
            if (!v) return fail(vm::Error::memory(v.error()));
            m.set_slot(kStart, *v);
        }
    }
    const std::uint32_t start = m.slot(kStart) & 0xFFFF;
    std::uint32_t count = start;
    std::optional<std::size_t> chosen;
    // Skips to the start position, then moves on until a child is selectable. With start 2 and
    // only children 0 and 3 selectable, p = 2 raises count to 3 and p = 3 is chosen. If none fits,
    // count ends at the number of children, or stays at a start beyond them.
    for (std::size_t p = 0; p < m.children.size(); ++p) {
        if (p != count) continue;
        const std::size_t c = m.children[p];
        if (c < objects.size() && (objects[c].flags & kSelectable) != 0) {
            chosen = p;
            break;
        }
        ++count;
    }
    if (chosen) {
        m.set_slot(kStart, static_cast<std::uint32_t>(*chosen));
        m.set_slot(kSelected, layer::handle(m.children[*chosen]));
        // Must come after the selected slot is stored, because child_update compares each child's
        // handle with it.
        child_update(menu);
    } else {
        m.set_slot(kStart, count);
        m.set_slot(kSelected, 0);
    }
    return {};
}

// Queues Deselected before Selected, and writes the mirror last, so a failed write leaves the new
// selection and its events in place.
vm::Result<void> FrontEnd::select(memory::Memory& memory, std::size_t menu, std::size_t child) {
    if (menu >= objects.size() || child >= objects.size()) return {};
    const std::uint32_t old = objects[menu].slot(kSelected);
    if (is_handle(old)) {
        if (handle_index(old) == child) return {};
        // A script may have written a handle of no object here.
        if (handle_index(old) < objects.size())
            events.push_back({EventKind::Deselected, 0, objects[handle_index(old)].id, 0});
    }
    events.push_back({EventKind::Selected, 0, objects[child].id, 0});
    layer::Object& m = objects[menu];
    m.set_slot(kSelected, layer::handle(child));
    if (!m.slots.has(kMirrorAddr)) return {};
    const std::uint32_t addr = m.slot(kMirrorAddr);
    if (addr == 0) return {};
    // The mirror gets the child's position in the menu, not its object index. A child the menu
    // doesn't list gives the number of children.
    std::size_t pos = 0;
    while (pos < m.children.size() && m.children[pos] != child) ++pos;
    return write_u16(memory, addr, static_cast<std::uint16_t>(pos));
}

// Queues one event for each child in range, in child order, so listeners learn the whole state and
// not just a change.
void FrontEnd::child_update(std::size_t menu) {
    if (menu >= objects.size()) return;
    const std::uint32_t selected = objects[menu].slot(kSelected);
    for (std::size_t c : objects[menu].children) {
        if (c >= objects.size()) continue;
        events.push_back({layer::handle(c) == selected ? EventKind::Selected : EventKind::Deselected, 0,
                          objects[c].id, 0});
    }
}

// A bad script index, an absent or uncallable export and a failed call all come back as nullopt,
// so a caller can't tell them apart.
std::optional<std::uint32_t> FrontEnd::choose(vm::Vm& vm, std::uint64_t script, std::uint32_t hash) {
    if (script >= vm.scripts.size()) return std::nullopt;
    const vm::Export* e = vm.scripts[script].exported(hash);
    if (!e || !e->callable) return std::nullopt;
    auto r = vm.call_addr(*this, e->address, {});
    if (!r) return std::nullopt;
    return *r;
}

layout::IconLookup FrontEnd::inline_measurer(std::size_t layer, const draw::Assets& assets) const {
    // Holds this and assets by reference, so the lookup must not outlive the front end or the
    // assets.
    return [this, layer, &assets](std::uint32_t code) -> std::optional<float> {
        auto e = inline_extent(layer, code, assets);
        if (!e) return std::nullopt;
        return (*e)[0];
    };
}

}  // namespace zvk_vrell::frontend
