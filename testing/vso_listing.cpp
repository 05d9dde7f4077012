/*
 * Turns a parsed script object back into text. The code is cut into functions, each is
 * disassembled, and every instruction becomes one line whose operand is a fix-up's text where one
 * applies and a number otherwise. The fix-up map is built once per listing and shared by all its
 * functions. Errors from the reader become "; " lines in the text, so callers get a string either
 * way.
 */
#include "testing/vso_listing.hpp"

#include <cmath>
#include <unordered_map>

#include <fmt/format.h>

namespace zvk_testing::vso {

namespace {

using zvk_formats::vso::Instruction;
using zvk_formats::vso::Op;
using zvk_formats::vso::Vso;

// An addend of 28 on "data" gives "data+0x1c", -4 gives "data-0x4", and 0 gives the bare name.
std::string section_offset(const std::string& section, std::int32_t addend) {
    if (addend == 0) return section;
    // Widened before the negation, because the lowest 32-bit value has no positive counterpart in
    // 32 bits.
    if (addend < 0) return fmt::format("{}-{:#x}", section, -static_cast<std::int64_t>(addend));
    return fmt::format("{}+{:#x}", section, addend);
}

// Operand texts of the code words that carry a fix-up, by code offset.
std::unordered_map<std::uint32_t, std::string> code_fixups(const Vso& v) {
    std::unordered_map<std::uint32_t, std::string> out;
    for (const auto& r : v.relocs) {
        // Offsets count from the start of their own section, so those of other sections would
        // collide with code offsets here.
        if (r.section == "code") out[r.offset] = section_offset(r.target, r.addend);
    }
    // Written second, so an import name replaces a relocation text at the same offset.
    for (const auto& ref : v.import_refs) out[ref.offset] = "@" + v.imports[ref.import].name;
    return out;
}

std::string operand_text(const Instruction& ins, const std::unordered_map<std::uint32_t, std::string>& fixups) {
    const std::uint32_t v = ins.operand_value();
    switch (ins.op) {
        // Two 16-bit numbers share the word, low half first: 0x00080010 prints as "16 8".
        case Op::ENTER: return fmt::format("{} {}", v & 0xFFFF, v >> 16);
        // The low byte is left out: 0x0400 prints as "4".
        case Op::ASGNB: return fmt::format("{}", v >> 8);
        default: break;
    }
    if (ins.operand_len < 4) return fmt::format("{}", v);
    // The operand starts one byte after the instruction, so the fix-up of an instruction at 0x10
    // is keyed 0x11. Looked up before the constants below, or a patched constant would print its
    // raw number.
    if (const auto it = fixups.find(ins.offset + 1); it != fixups.end()) return it->second;
    // Signed, so 0xFFFFFFFF prints as -1.
    if (ins.op == Op::CNSTI4) return fmt::format("{}", static_cast<std::int32_t>(v));
    if (ins.op == Op::CNSTF4) {
        const float f = zvk_formats::util::f32_from_bits(v);
        // Shortest round-trip digits read back exactly; non-finite values
        // print as their bits.
        if (std::isfinite(f)) return fmt::format("{}", f);
    }
    return fmt::format("{:#x}", v);
}

}  // namespace

std::string listing(const Vso& object) {
    auto funcs = object.functions();
    if (!funcs) return fmt::format("; {}\n", funcs.error().text());
    std::unordered_map<std::uint32_t, const zvk_formats::vso::Symbol*> named;
    for (const auto& s : object.symbols) {
        // Of several code symbols with one value, the last decides the heading.
        if (s.section == "code") named[s.value] = &s;
    }
    const auto fixups = code_fixups(object);
    std::string out;
    for (const auto& f : *funcs) {
        if (const auto it = named.find(f.start); it != named.end()) {
            out += fmt::format("{} {}\n", (it->second->flags & zvk_formats::vso::kFlagCallable) ? ".func" : ".global",
                               f.name);
        } else {
            out += fmt::format("; {}\n", f.name);
        }
        // A function that fails to disassemble costs only its own lines; the loop goes on with the
        // next.
        auto list = object.disassemble(f.start, f.end);
        if (!list) {
            out += fmt::format("; {}\n", list.error().text());
            continue;
        }
        for (const auto& ins : *list) {
            out += "    ";
            out += ins.name;
            if (ins.operand_len > 0) out += " " + operand_text(ins, fixups);
            out += "\n";
        }
    }
    return out;
}

std::string describe(const Vso& object) {
    std::string out = fmt::format("header word {:#010x}\n", object.header_word);
    out += fmt::format("code {} bytes, data {}, lit {}, bss {}\n", object.code.size(), object.data.size(),
                       object.lit.size(), object.bss_size);
    out += fmt::format("symbols ({}):\n", object.symbols.size());
    for (const auto& s : object.symbols) {
        out += fmt::format("  {:<4} {:#010x} {:#010x} flags {:#06x} {}\n", s.section, s.value, s.hash, s.flags, s.name);
    }
    out += fmt::format("imports ({}):\n", object.imports.size());
    for (std::size_t k = 0; k < object.imports.size(); ++k) {
        out += fmt::format("  {:>3} {:#010x} {}\n", k, object.imports[k].hash, object.imports[k].name);
    }
    out += fmt::format("relocations ({}):\n", object.relocs.size());
    for (const auto& r : object.relocs) {
        // The place patched shows its offset even when zero, while the target drops a zero addend:
        // "code+0x0 -> data".
        out += fmt::format("  {}+{:#x} -> {}\n", r.section, r.offset, section_offset(r.target, r.addend));
    }
    out += "functions:\n";
    out += listing(object);
    return out;
}

}  // namespace zvk_testing::vso
