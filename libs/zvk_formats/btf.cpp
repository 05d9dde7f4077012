/*
 * Decodes the table section of a trigger list file into nested lists. The container split runs
 * first and checks the section sizes, then the identifying words are tested, and one reader walks
 * the table from front to back. A failed read ends the parse with that read's error, so a caller
 * gets the whole file or nothing.
 */
#include "zvk_formats/btf.hpp"

#include "zvk_formats/container.hpp"

namespace zvk_formats::btf {

using util::Error;
using util::fail;
using util::Reader;

namespace {

Result<Trigger> read_trigger(Reader& r) {
    Trigger t;
    auto id = r.u32();
    if (!id) return fail(id.error());
    t.id = *id;
    if (t.id != 0) {
        auto label = r.cstr();
        if (!label) return fail(label.error());
        t.label = std::move(*label);
    }
    auto name = r.opt_str();
    if (!name) return fail(name.error());
    t.name = std::move(*name);
    auto first = r.f32();
    if (!first) return fail(first.error());
    t.values.push_back(*first);
    while (true) {
        // A nonzero byte announces one more float; zero ends the trigger.
        auto marker = r.u8();
        if (!marker) return fail(marker.error());
        if (*marker == 0) break;
        auto v = r.f32();
        if (!v) return fail(v.error());
        t.values.push_back(*v);
    }
    return t;
}

}  // namespace

Result<Btf> Btf::parse(std::span<const std::uint8_t> bytes) {
    auto c = container::split(bytes);
    if (!c) return fail(c.error());
    // Bit 10 must be set and the low seven bits clear, while the other bits are ignored: 0xF400
    // passes, 0x401 does not.
    if (c->words[0] != kMagic || (c->words[1] & 0x47F) != 0x400) return fail(Error::msg("not a .btf file"));

    Reader r(c->table);
    Btf btf;
    auto lists = r.u32();
    if (!lists) return fail(lists.error());
    for (std::uint64_t i = 0; i < *lists; ++i) {
        TriggerList list;
        auto name = r.opt_str();
        if (!name) return fail(name.error());
        list.name = std::move(*name);
        auto count = r.u32();
        if (!count) return fail(count.error());
        // Nothing is reserved from the count, so one that is too large just ends at the first read
        // past the table.
        for (std::uint64_t k = 0; k < *count; ++k) {
            auto t = read_trigger(r);
            if (!t) return fail(t.error());
            list.triggers.push_back(std::move(*t));
        }
        btf.lists.push_back(std::move(list));
    }
    if (r.pos != c->table.size()) return fail(container::unconsumed(r.pos, c->table.size()));
    return btf;
}

}  // namespace zvk_formats::btf
