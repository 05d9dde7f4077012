/*
 * Writes a draw list as text, one line per entry: sprites, text runs, models, puppets, the view
 * and then particle emitters. The list holds mostly indices and ids, so texture names are looked
 * up in the disc assets, and words, parents and emitter settings in the front end's objects.
 * Nothing is changed, and an entry whose lookup fails gets a placeholder or is left out. The
 * shorter `print_list` picks the stream and the chain setting and hands over to the longer one.
 */
#include <bit>
#include <cstdlib>
#include <iostream>

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"
#include "zvk_core/text.hpp"
#include "zvk_game/fe/render.hpp"
#include "zvk_vrell/layer/layer.hpp"

namespace zvk_game::fe {

namespace {

using zvk_core::debug_list;
using zvk_vrell::layer::Kind;

std::string bytes(std::span<const std::uint8_t> values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) out += fmt::format("{}{}", i ? ", " : "", values[i]);
    return out + "]";
}

// Doubled braces are fmt's escape for a single one in the output.
std::string region(const zvk_vrell::draw::Region& r) {
    return fmt::format("Region {{ kind: {}, id: {}, x: {}, y: {}, w: {}, h: {} }}", r.kind, r.id, r.x, r.y, r.w, r.h);
}

// UTF-16 units as text, a unit that pairs with nothing as U+FFFD.
std::string utf8(std::span<const std::uint16_t> units) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::uint16_t u = units[i];
        char32_t c = u;
        // The bound on `i + 1` is tested before the next unit is read, so a high half at the very
        // end falls through to the U+FFFD case.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            // Each half carries ten bits. For D83D DE00 that is 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            c = 0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{units[i + 1]} - 0xDC00);
            // The low half is used up here; without this step it would be printed again as U+FFFD.
            ++i;
        } else if (u >= 0xD800 && u < 0xE000) {
            c = 0xFFFD;
        }
        zvk_core::append_utf8(out, c);
    }
    return out;
}

std::string run_text(const zvk_vrell::draw::TextRun& run, const zvk_vrell::frontend::FrontEnd& front) {
    const zvk_vrell::text::Units* units = front.text(run.object);
    if (!units) return "None";
    // Both ends are held to the text, since `subspan` past the end is undefined. With 11 units,
    // first 6 and count 200 give 6 to 11, and first 40 gives an empty text.
    const std::size_t start = std::min<std::size_t>(run.first, units->size());
    const std::size_t end = std::min<std::size_t>(start + run.count, units->size());
    return "Some(" + zvk_core::debug_str(utf8(std::span(*units).subspan(start, end - start))) + ")";
}

void print_chain(std::size_t index, const zvk_vrell::frontend::FrontEnd& front, std::ostream& log) {
    // A parent link never runs longer than the list it points into.
    std::optional<std::size_t> at = index;
    // The step limit also ends a loop of parents, and an index outside the list stops the walk
    // before it is read.
    for (std::size_t steps = 0; at && *at < front.objects.size() && steps < front.objects.size(); ++steps) {
        const zvk_vrell::layer::Object& o = front.objects[*at];
        log << fmt::format("    {} {:#x} flags {:#x} colour {} pos {}\n", Kind::name(o.kind), o.id, o.flags,
                           debug_list(o.colour), debug_list(o.position));
        at = o.parent;
    }
}

}  // namespace

void print_list(const zvk_vrell::draw::DrawList& list, const zvk_vrell::frontend::FrontEnd& front,
                const zvk_frontend::disc::Disc& disc) {
    // The variable only has to exist: even an empty value turns the chains on.
    print_list(list, front, disc, std::getenv("ZVK_FE_CHAIN") != nullptr, std::cerr);
}

void print_list(const zvk_vrell::draw::DrawList& list, const zvk_vrell::frontend::FrontEnd& front,
                const zvk_frontend::disc::Disc& disc, bool chain, std::ostream& log) {
    for (const zvk_vrell::draw::Sprite& s : list.sprites) {
        const auto keyed = disc.keyed_texture(s.tex);
        const std::array<float, 3> rot{s.tilt[0], s.tilt[1], s.angle};
        log << fmt::format("sprite {:#x} {} at {} size {} colour {} rot {} flags {:#x} order {} material {}\n", s.id,
                           keyed ? keyed->first : "?", debug_list(s.pos), debug_list(s.size), debug_list(s.colour),
                           debug_list(rot), s.flags, s.order, bytes(s.mode));
    }
    for (const zvk_vrell::draw::TextRun& r : list.texts) {
        // The id is made unsigned so that a negative one prints as its plain 32-bit hex pattern
        // instead of with a minus sign.
        log << fmt::format("text {:#x} {} at {} colour {} font {:#x}\n", static_cast<std::uint32_t>(r.id),
                           run_text(r, front), debug_list(r.pos), debug_list(r.colour), r.font);
        if (chain) print_chain(r.object, front, log);
    }
    for (const zvk_vrell::draw::Model& m : list.models)
        log << fmt::format("model {:#x} resource {:#x} at {} region {}\n", m.id, m.resource, debug_list(m.pos),
                           region(m.clip));
    for (const zvk_vrell::draw::Puppet& p : list.puppets) {
        // A puppet whose object index is out of range is still printed, with zero angles and
        // flags.
        const zvk_vrell::layer::Object* o = p.object < front.objects.size() ? &front.objects[p.object] : nullptr;
        log << fmt::format("puppet {:#x} at {} rotation {} placed {} posed {}; object angles {} flags {:#x} region {}\n",
                           p.id, debug_list(p.pos), debug_list(p.quat), p.root().first != 0,
                           front.puppets.contains(p.object), debug_list(o ? o->rotation : std::array<float, 3>{}),
                           o ? o->flags : 0, region(p.clip));
    }
    if (list.view) {
        const zvk_vrell::draw::View& v = *list.view;
        log << fmt::format("view eye {} dir {} up {} fov {} near {} far {}\n", debug_list(v.eye),
                           debug_list(v.dir), debug_list(v.up), zvk_core::display(v.fov), zvk_core::display(v.near),
                           zvk_core::display(v.far));
    }
    for (const std::uint64_t index : list.particles) {
        // An index beyond the objects is passed over without a line.
        if (index >= front.objects.size()) continue;
        const zvk_vrell::layer::Object& o = front.objects[index];
        std::array<float, 18> desc{};
        for (std::size_t i = 0; i < desc.size(); ++i) {
            // Eighteen words, four apart, from 196 to 196 + 4 x 17 = 264, which ends just before
            // the 268 read below.
            const auto bits = o.slot(static_cast<std::uint16_t>(196 + 4 * i));
            // The slot gives raw bits; converting the number instead of the bits would turn
            // 0x3F800000 into about 1.07e9 rather than 1.0.
            desc[i] = std::bit_cast<float>(bits);
        }
        log << fmt::format("emitter {:#x} flags {:#x} at {} on {} template {} to place {} desc {:#x} {}\n", o.id,
                           o.flags, debug_list(std::array<float, 2>{o.position[0], o.position[1]}), o.slot(188),
                           o.slot(268), static_cast<std::int32_t>(o.slot(276)), o.slot(192), debug_list(desc));
    }
}

}  // namespace zvk_game::fe
