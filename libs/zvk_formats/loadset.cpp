/*
 * Recovers the load-set table from the x86 code that fills it, as the table is not read from
 * stored data. loadset_table maps the function's address to a file offset, and sweep collects,
 * slot by slot, the addresses that the code stores for a name and an entry list. Those addresses
 * are then mapped through the sections again to read the strings and records. A single SharedNames
 * serves the whole call, so its budget covers the strings of all slots.
 */
#include "zvk_formats/loadset.hpp"

#include <array>
#include <optional>
#include <unordered_set>

#include <fmt/format.h>

#include "zvk_formats/exe.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_formats/shared_names.hpp"

namespace zvk_formats::flow {
namespace {

using util::Error;
using util::fail;
using util::Result;

using Slots = std::array<std::optional<std::uint32_t>, kLoadSetSlots>;

// Both arrays hold addresses as the code stores them, not file offsets. An empty element means
// that the sweep found no store for that slot.
struct Tables {
    Slots names;
    Slots lists;
};

// The stores of the load-set function, found by a linear sweep over its
// bytes: an immediate loaded into the accumulator and stored into the name
// table, and immediates stored through a register into the list table.
Tables sweep(std::span<const std::uint8_t> code) {
    Tables t;
    const std::size_t size = code.size();
    // The last immediate loaded by B8. It survives other instructions and stores outside the name
    // table, and is cleared once used, so one load cannot fill two slots.
    std::optional<std::uint32_t> pending;
    std::size_t i = 0;
    // Five bytes cover the opcodes with one 4-byte operand. The two C7 forms are longer, 10 and 7
    // bytes, and test their own length.
    while (i + 5 <= size) {
        const std::uint8_t op = code[i];
        if (op == 0xB8) {
            pending = util::le32(&code[i + 1]);
            i += 5;
        } else if (op == 0xA3) {
            const std::uint32_t address = util::le32(&code[i + 1]);
            if (pending && address % 4 == 0 && address >= kLoadSetNames && address < kLoadSetNames + 4 * kLoadSetSlots) {
                t.names[(address - kLoadSetNames) / 4] = *pending;
                pending.reset();
            }
            i += 5;
        } else if (op == 0xE8 || op == 0x68) {
            // The operand is skipped whole, so that its bytes are not taken for opcodes.
            i += 5;
        } else if (op == 0xC7 && code[i + 1] == 0x86) {
            if (i + 10 > size) {
                ++i;
                continue;
            }
            const std::uint32_t d = util::le32(&code[i + 2]);
            // The subtraction is unsigned: d = 0 wraps to a huge value and fails the range test,
            // while d = 4 is slot 0 and d = 12 slot 2.
            if (d % 4 == 0 && d - 4 < 4 * kLoadSetSlots) t.lists[(d - 4) / 4] = util::le32(&code[i + 6]);
            i += 10;
        } else if (op == 0xC7 && code[i + 1] == 0x46) {
            if (i + 7 > size) {
                ++i;
                continue;
            }
            const std::uint8_t d = code[i + 2];
            // Here d is promoted to int and d - 4 would not wrap, so d >= 4 is tested directly.
            if (d >= 4 && d % 4 == 0) t.lists[(d - 4) / 4] = util::le32(&code[i + 3]);
            i += 7;
        } else {
            ++i;
        }
    }
    return t;
}

// The zero-terminated string at `address`, none when it is not in the file.
// Every string of the table is spent from one budget: records of many
// slots may point at the same long string.
Result<std::optional<std::string>> string_at(std::span<const std::uint8_t> exe, const exe::Sections& sections,
                                             util::SharedNames& strings, std::uint32_t address) {
    const auto at = sections.offset_of(address);
    if (!at) return std::nullopt;
    return strings.find(exe, *at);
}

Result<std::vector<std::pair<std::string, std::string>>> entries(std::span<const std::uint8_t> exe,
                                                                 const exe::Sections& sections,
                                                                 util::SharedNames& strings, std::uint32_t slot,
                                                                 std::uint32_t address) {
    std::vector<std::pair<std::string, std::string>> out;
    // Sections may map many addresses onto the same bytes, so the list is
    // followed only while its records' file offsets are new.
    std::unordered_set<std::uint64_t> seen;
    for (;;) {
        const auto at = sections.offset_of(address);
        // An address outside the file ends the list without an error, so a list that starts at one
        // is empty.
        if (!at) return out;
        if (!seen.insert(*at).second)
            return fail(Error::msg(fmt::format("slot {}: entry list loops at {:#x}", slot, address)));
        // Both words are read before the first is looked at.
        auto first = util::u32_at(exe, *at);
        if (!first) return fail(first.error());
        auto second = util::u32_at(exe, *at + 4);
        if (!second) return fail(second.error());
        // A zero first word ends the list. As both words are read by then, a terminator cut off
        // after its first word is an error.
        if (*first == 0) return out;
        auto a = string_at(exe, sections, strings, *first);
        if (!a) return fail(a.error());
        std::optional<std::string> b;
        if (*a) {
            auto read = string_at(exe, sections, strings, *second);
            if (!read) return fail(read.error());
            b = std::move(*read);
        }
        // `b` is empty when either string is outside the file, as the second is read only if the
        // first was found.
        if (!b) return fail(Error::msg(fmt::format("slot {}: entry strings outside the file", slot)));
        out.emplace_back(std::move(**a), std::move(*b));
        // Records are 16 bytes apart, though only their first 8 bytes are used.
        address += 16;
    }
}

}  // namespace

Result<std::vector<LoadSet>> loadset_table(std::span<const std::uint8_t> exe) {
    auto sections = exe::pe_sections(exe);
    if (!sections) return fail(sections.error());
    const auto code_at = sections->offset_of(kLoadSetCode);
    if (!code_at) return fail(Error::msg("no load-set code"));
    // subspan below has undefined behaviour when the range passes the end, so this test must come
    // first.
    if (!util::has_bytes(exe, *code_at, kLoadSetCodeSize)) return fail(Error::truncated(*code_at, kLoadSetCodeSize));

    const Tables t = sweep(exe.subspan(*code_at, kLoadSetCodeSize));
    bool any = false;
    bool same_slots = true;
    for (std::uint32_t s = 0; s < kLoadSetSlots; ++s) {
        any = any || t.names[s].has_value();
        // Each slot must have both stores or neither. The loop below relies on this when it
        // dereferences t.lists[s] after testing only t.names[s].
        same_slots = same_slots && t.names[s].has_value() == t.lists[s].has_value();
    }
    if (!any || !same_slots) return fail(Error::msg("the load-set code does not read as expected (an encrypted exe?)"));

    util::SharedNames strings(exe.size(), "load-set strings");
    std::vector<LoadSet> out;
    for (std::uint32_t s = 0; s < kLoadSetSlots; ++s) {
        // Unused slots are left out, so a position in the result is not the slot number; set.slot
        // keeps that.
        if (!t.names[s]) continue;
        auto found = string_at(exe, *sections, strings, *t.names[s]);
        if (!found) return fail(found.error());
        auto& name = *found;
        if (!name) return fail(Error::msg(fmt::format("slot {}: no name", s)));
        auto list = entries(exe, *sections, strings, s, *t.lists[s]);
        if (!list) return fail(list.error());
        LoadSet set;
        // The hash must be taken before the next line moves the name away.
        set.hash = name_hash(*name);
        set.name = std::move(*name);
        set.entries = std::move(*list);
        set.slot = s;
        out.push_back(std::move(set));
    }
    return out;
}

}  // namespace zvk_formats::flow
