/*
 * Turns the bytes of a JBOF script object into a `Vso` and refuses input whose parts do not agree.
 * `parse` checks the header, then proves that the sections tile the file exactly, and only after
 * that copies them and reads the symbol, import, relocation and import reference tables. As a last
 * step `check_code` splits the code into functions, decodes their instructions and matches the
 * fix-ups against the operands. The first failure ends the parse with its error, so a caller does
 * not receive a partly filled object.
 */
#include "zvk_formats/vso.hpp"

#include <algorithm>
#include <map>
#include <unordered_set>

#include <fmt/format.h>

#include "zvk_formats/shared_names.hpp"

namespace zvk_formats::vso {

namespace {

using util::Error;
using util::fail;
using util::le16;
using util::le32;
using util::Result;

constexpr std::uint32_t kMagic = 0x464F424A;  // "JBOF"

Error msg(std::string text) { return Error::msg(std::move(text)); }

// Does no range check of its own, and `subspan` past the end is undefined, so call it only after
// `walk_sections` has succeeded.
std::span<const std::uint8_t> slice(std::span<const std::uint8_t> bytes, std::uint32_t off, std::uint64_t size) {
    return bytes.subspan(off, static_cast<std::size_t>(size));
}

// The same numbers serve as symbol section, relocation holder and relocation target, and they
// index `section_sizes` in `parse`; keep all of these in step.
const char* section_name(std::uint32_t id) {
    switch (id) {
        case 0: return "code";
        case 1: return "data";
        case 2: return "bss";
        case 3: return "lit";
        default: return "?";
    }
}

// Fields stand in file order from byte 4 on, and each reserved field is named after its byte
// offset. The bss has a size but no offset, as it takes no bytes in the file.
struct Header {
    std::uint16_t version, reserved6;
    std::uint32_t word;
    std::uint32_t code_off, code_size, data_off, data_size, lit_off, lit_size, reserved36, bss_size;
    std::uint32_t reloc_off, reloc_size, iref_off, iref_size, sym_off, imp_off, str_off, str_size;
    std::uint16_t total_names, nsym, nimp, nreloc, niref, reserved86;
};

// Reads up to byte 87 unchecked, so the caller must have made sure of `kHeaderSize` bytes.
Header read_header(const std::uint8_t* p) {
    Header h{};
    h.version = le16(p + 4);
    h.reserved6 = le16(p + 6);
    h.word = le32(p + 8);
    h.code_off = le32(p + 12);
    h.code_size = le32(p + 16);
    h.data_off = le32(p + 20);
    h.data_size = le32(p + 24);
    h.lit_off = le32(p + 28);
    h.lit_size = le32(p + 32);
    h.reserved36 = le32(p + 36);
    h.bss_size = le32(p + 40);
    h.reloc_off = le32(p + 44);
    h.reloc_size = le32(p + 48);
    h.iref_off = le32(p + 52);
    h.iref_size = le32(p + 56);
    h.sym_off = le32(p + 60);
    h.imp_off = le32(p + 64);
    h.str_off = le32(p + 68);
    h.str_size = le32(p + 72);
    h.total_names = le16(p + 76);
    h.nsym = le16(p + 78);
    h.nimp = le16(p + 80);
    h.nreloc = le16(p + 82);
    h.niref = le16(p + 84);
    h.reserved86 = le16(p + 86);
    return h;
}

// Each section starts at the previous end or at that end rounded up to 4
// with zero padding; the file ends where the last one does.
Result<void> walk_sections(std::span<const std::uint8_t> bytes, const Header& h) {
    // This is the order of the sections in the file, which differs from the header's. An empty
    // section must still carry the offset at which it would start.
    const std::pair<std::uint32_t, std::uint64_t> sections[] = {
        {h.sym_off, 16ull * h.nsym},   {h.imp_off, 12ull * h.nimp},     {h.code_off, h.code_size},
        {h.data_off, h.data_size},     {h.lit_off, h.lit_size},         {h.str_off, h.str_size},
        {h.reloc_off, h.reloc_size},   {h.iref_off, h.iref_size},
    };
    std::uint64_t prev = kHeaderSize;
    for (const auto& [off, size] : sections) {
        // For example, a section ending at 0x5D may be followed at 0x5D itself or at 0x60, but
        // then the three bytes between must be zero.
        const std::uint64_t rounded = (prev + 3) & ~std::uint64_t{3};
        bool follows = off == prev;
        if (!follows && off == rounded) {
            follows = true;
            // The bound on `k` keeps a short file from being read past its end here; such a file
            // is refused by the size check after the loop.
            for (std::uint64_t k = prev; k < rounded && k < bytes.size(); ++k) {
                if (bytes[k] != 0) follows = false;
            }
        }
        if (!follows) {
            return fail(msg(fmt::format("section at {:#x}, does not follow the previous one (expected {:#x})", off, prev)));
        }
        prev = off + size;
    }
    // Signed, because a file that is too short gives a negative count. Offsets only grow along the
    // chain and the sums are 64-bit, so zero here proves that each section lies inside the file.
    const std::int64_t extra = static_cast<std::int64_t>(bytes.size()) - static_cast<std::int64_t>(prev);
    if (extra != 0) return fail(msg(fmt::format("file has {} bytes after the last section", extra)));
    return {};
}

}  // namespace

std::uint32_t Instruction::operand_value() const {
    std::uint32_t v = 0;
    // The bytes 01 02 00 00 give 0x201; an instruction without an operand gives 0.
    for (std::uint8_t k = 0; k < operand_len; ++k) v |= static_cast<std::uint32_t>(operand[k]) << (8 * k);
    return v;
}

Result<Vso> Vso::parse(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4 || le32(bytes.data()) != kMagic) return fail(msg("not a JBOF/.vso file"));
    if (bytes.size() < kHeaderSize) return fail(Error::truncated(0, kHeaderSize));
    const Header h = read_header(bytes.data());
    if (h.version != 1 || h.reserved6 != 0 || h.reserved36 != 0 || h.reserved86 != 0) {
        return fail(msg("unexpected header values"));
    }
    // Both fix-up tables hold 8-byte records. The name sum is taken in 32 bits, so counts adding
    // up to more than 65535 cannot wrap round to match the 16-bit total.
    if (h.reloc_size != 8u * h.nreloc || h.iref_size != 8u * h.niref ||
        h.total_names != static_cast<std::uint32_t>(h.nsym) + h.nimp) {
        return fail(msg("header counts disagree with section sizes"));
    }
    if (auto walked = walk_sections(bytes, h); !walked) return fail(walked.error());

    // From here every section lies inside the file.
    Vso out;
    out.header_word = h.word;
    out.bss_size = h.bss_size;
    const auto code = slice(bytes, h.code_off, h.code_size);
    const auto data = slice(bytes, h.data_off, h.data_size);
    const auto lit = slice(bytes, h.lit_off, h.lit_size);
    const auto strings = slice(bytes, h.str_off, h.str_size);
    out.code.assign(code.begin(), code.end());
    out.data.assign(data.begin(), data.end());
    out.lit.assign(lit.begin(), lit.end());
    const std::uint64_t section_sizes[] = {h.code_size, h.data_size, h.bss_size, h.lit_size};

    util::SharedNames names(bytes.size(), "symbol and import names");
    out.symbols.reserve(h.nsym);
    for (std::uint32_t i = 0; i < h.nsym; ++i) {
        util::Reader r(bytes, h.sym_off + 16ull * i);
        auto entry = r.bytes(16);
        if (!entry) return fail(entry.error());
        const std::uint8_t* p = entry->data();
        const std::uint32_t name_off = le32(p), hash = le32(p + 4), value = le32(p + 8), flags = le32(p + 12);
        int section = -1;
        // The whole byte is compared, so exactly one section bit may be set: flags 0x400 give 4,
        // code, while 0x0C00 gives 0x0C and is refused.
        switch ((flags >> 8) & 0xFF) {
            case 0x04: section = 0; break;
            case 0x08: section = 1; break;
            case 0x10: section = 2; break;
            case 0x20: section = 3; break;
            default: break;
        }
        if (section < 0 || name_off >= h.str_size) {
            return fail(msg(fmt::format("symbol {}: bad flags {:#x} or name", i, flags)));
        }
        // Offset 0 passes even in an empty section; otherwise the value must lie strictly inside,
        // so a 16-byte section allows up to 15.
        if (value != 0 && value >= section_sizes[section]) {
            return fail(msg(fmt::format("symbol {} points outside its section", i)));
        }
        auto name = names.take(strings, name_off);
        if (!name) return fail(name.error());
        out.symbols.push_back(Symbol{std::move(*name), section_name(static_cast<std::uint32_t>(section)), hash, value, flags});
    }

    out.imports.reserve(h.nimp);
    for (std::uint32_t i = 0; i < h.nimp; ++i) {
        util::Reader r(bytes, h.imp_off + 12ull * i);
        auto entry = r.bytes(12);
        if (!entry) return fail(entry.error());
        const std::uint8_t* p = entry->data();
        const std::uint32_t name_off = le32(p), hash = le32(p + 4), runtime = le32(p + 8);
        if (runtime != 0 || name_off >= h.str_size || name_off > 0xFFFFFF) {
            return fail(msg(fmt::format("import {}: unexpected runtime fields", i)));
        }
        auto name = names.take(strings, name_off);
        if (!name) return fail(name.error());
        out.imports.push_back(Import{std::move(*name), hash});
    }

    out.relocs.reserve(h.nreloc);
    for (std::uint32_t i = 0; i < h.nreloc; ++i) {
        util::Reader r(bytes, h.reloc_off + 8ull * i);
        auto entry = r.bytes(8);
        if (!entry) return fail(entry.error());
        const std::uint8_t* p = entry->data();
        const std::uint32_t offset = le32(p);
        const std::uint8_t type = p[4], holder = p[5];
        const std::uint16_t reserved = le16(p + 6);
        // Holder 2, the bss, is left out because it has no bytes that could hold a word.
        const std::vector<std::uint8_t>* held = holder == 0 ? &out.code : holder == 1 ? &out.data
                                              : holder == 3 ? &out.lit : nullptr;
        // The sum is widened first, since an offset of 0xFFFFFFFE plus 4 would wrap to 2 in 32
        // bits and pass.
        if (type != 4 || held == nullptr || reserved != 0 || std::uint64_t{offset} + 4 > held->size()) {
            return fail(msg(fmt::format("reloc {} malformed", i)));
        }
        const std::uint32_t word = le32(held->data() + offset);
        // The low byte names the target section and the upper 24 bits are a signed addend:
        // 0x00001001 means data plus 0x10, and 0xFFFFFF00 means code minus 1. The shift has to be
        // done on the signed value to keep the sign.
        const std::uint32_t target = word & 0xFF;
        if (target > 3) return fail(msg(fmt::format("reloc {}: bad target section {}", i, target)));
        out.relocs.push_back(Reloc{section_name(holder), section_name(target), offset,
                                   static_cast<std::int32_t>(word) >> 8});
    }

    out.import_refs.reserve(h.niref);
    for (std::uint32_t i = 0; i < h.niref; ++i) {
        util::Reader r(bytes, h.iref_off + 8ull * i);
        auto entry = r.bytes(8);
        if (!entry) return fail(entry.error());
        const std::uint32_t offset = le32(entry->data()), type = le32(entry->data() + 4);
        const auto bad = [&] { return fail(msg(fmt::format("import ref {} does not hold an import number", i))); };
        if (type != 4 || std::uint64_t{offset} + 4 > out.code.size()) return bad();
        const std::uint32_t word = le32(out.code.data() + offset);
        // 0xFF in the low byte marks an import, where a relocation has a section from 0 to 3. The
        // second test keeps the subtraction below from wrapping when the upper bits are 0.
        if ((word & 0xFF) != 0xFF || word <= 255) return bad();
        // The upper 24 bits count from 1, two numbers to an import: 0x1FF and 0x2FF both give
        // import 0, and 0x3FF gives import 1.
        const std::uint32_t index = ((word >> 8) - 1) >> 1;
        if (index >= h.nimp) return bad();
        out.import_refs.push_back(ImportRef{index, offset});
    }

    // Has to come last, as it reads the code, symbols and both fix-up lists filled in above.
    if (auto checked = out.check_code(); !checked) return fail(checked.error());
    return out;
}

Result<std::vector<Instruction>> Vso::disassemble(std::uint32_t start, std::uint32_t end) const {
    std::vector<Instruction> out;
    const auto past_end = [&] { return fail(msg(fmt::format("function at {:#x} runs past its end", start))); };
    std::uint64_t pos = start;
    while (pos < end) {
        if (pos >= code.size()) return past_end();
        const std::uint8_t byte = code[pos];
        const auto info = opcode(byte);
        if (!info) return fail(msg(fmt::format("unknown opcode {:#04x} at {:#x}", byte, pos)));
        // Opcode byte plus operand: a 4-byte operand at 0x10 leads to 0x15. An instruction that
        // crosses `end` is an error and is not cut short.
        const std::uint64_t next = pos + 1 + info->operand_len;
        if (next > end || next > code.size()) return past_end();
        Instruction ins;
        ins.name = info->name;
        ins.op = static_cast<Op>(byte);
        ins.operand_len = info->operand_len;
        std::copy_n(code.begin() + static_cast<std::ptrdiff_t>(pos + 1), info->operand_len, ins.operand.begin());
        ins.offset = static_cast<std::uint32_t>(pos);
        out.push_back(ins);
        pos = next;
    }
    return out;
}

// Walks by instruction length, so an operand byte that happens to equal END does not split a
// function. The map points into `symbols` and keeps one name per offset; when several code symbols
// share an offset, the last one gives the name.
Result<std::vector<Function>> Vso::functions() const {
    std::map<std::uint32_t, const std::string*> names;
    for (const Symbol& s : symbols) {
        if (s.section == "code") names[s.value] = &s.name;
    }
    std::vector<Function> out;
    std::size_t start = 0;
    std::size_t pos = 0;
    std::size_t named_starts = 0;  // functions start at distinct offsets
    while (pos < code.size()) {
        const std::uint8_t byte = code[pos];
        const auto info = opcode(byte);
        if (!info) return fail(msg(fmt::format("unknown opcode {:#04x} at {:#x}", byte, pos)));
        pos += 1 + info->operand_len;
        if (static_cast<Op>(byte) != Op::END) continue;
        const auto s = static_cast<std::uint32_t>(start);
        const auto named = names.find(s);
        std::string name;
        if (named != names.end()) {
            name = *named->second;
            ++named_starts;
        } else {
            name = fmt::format("sub_{:x}", s);
        }
        out.push_back(Function{std::move(name), s, static_cast<std::uint32_t>(pos)});
        start = pos;
    }
    // Also catches a final operand that is cut off, because `pos` then steps beyond the code and
    // `start` cannot equal its size.
    if (start != code.size()) return fail(msg("code ends inside a function"));
    // A symbol in the middle of a function is never found by the lookup above, which leaves the
    // count short of the map's size.
    if (named_starts != names.size()) return fail(msg("a code symbol does not point at a function start"));
    return out;
}

Result<void> Vso::check_code() const {
    auto funcs = functions();
    if (!funcs) return fail(funcs.error());
    std::unordered_set<std::uint32_t> operand_at;
    std::vector<std::uint32_t> addrg_at;
    for (const Function& f : *funcs) {
        auto list = disassemble(f.start, f.end);
        if (!list) return fail(list.error());
        // `functions` already cuts at every END, so what this can still find is a missing ENTER at
        // the front or a second one further in.
        bool shaped = !list->empty() && list->front().op == Op::ENTER && list->back().op == Op::END;
        for (std::size_t k = 1; shaped && k + 1 < list->size(); ++k) {
            const Op op = (*list)[k].op;
            if (op == Op::ENTER || op == Op::END) shaped = false;
        }
        if (!shaped) return fail(msg(fmt::format("function at {:#x} is not ENTER ... END", f.start)));
        for (const Instruction& ins : *list) {
            // Fix-up offsets point at the operand, one byte after the opcode: an instruction at
            // 0x20 is recorded as 0x21. ENTER is skipped, so a fix-up on its operand is refused
            // below.
            if (ins.operand_len != 4 || ins.op == Op::ENTER) continue;
            operand_at.insert(ins.offset + 1);
            if (ins.op == Op::ADDRG) addrg_at.push_back(ins.offset + 1);
        }
    }
    std::vector<std::uint32_t> fixups;
    for (const Reloc& r : relocs) {
        if (r.section == "code") fixups.push_back(r.offset);
    }
    for (const ImportRef& ref : import_refs) fixups.push_back(ref.offset);
    // Sorting puts duplicates side by side and allows the binary search below. Both kinds share
    // one list, so a relocation and an import reference on the same operand are refused too.
    std::sort(fixups.begin(), fixups.end());
    for (std::size_t k = 0; k < fixups.size(); ++k) {
        if ((k > 0 && fixups[k] == fixups[k - 1]) || !operand_at.contains(fixups[k])) {
            return fail(msg("a code fix-up is not on an instruction operand"));
        }
    }
    for (std::uint32_t at : addrg_at) {
        if (!std::binary_search(fixups.begin(), fixups.end(), at)) return fail(msg("an ADDRG operand has no fix-up"));
    }
    return {};
}

}  // namespace zvk_formats::vso
