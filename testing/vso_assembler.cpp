/*
 * Assembles a script object in memory, either through chained builder calls or from text that
 * assemble turns into the same calls. Emitted bytes go to the buffer of the current section, bss
 * keeps a size alone, and label or import operands are written as zero words with a fixup noted
 * for each. build then resolves the fixups on copies of the buffers, lays the tables out behind a
 * fixed header and fills that header last. Mistakes in the chain are remembered rather than
 * returned, so they come to light in build. resource_data is a client of the same builder that
 * lays out a resource table with its strings and choice lists.
 */
#include "testing/vso_assembler.hpp"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "zvk_formats/name_hash.hpp"

namespace zvk_testing::vso {

namespace {

constexpr std::size_t kHeaderSize = 88;

// Writes the low `width` bytes of the value, least significant first, over bytes that must already
// exist; higher bits are dropped. With width 2, 0x1234 becomes 34 12, and so does 0xFF1234.
void put_le(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value, int width) {
    for (int k = 0; k < width; ++k) out[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value >> (8 * k));
}

void append_le(std::vector<std::uint8_t>& out, std::uint32_t value, int width) {
    out.resize(out.size() + static_cast<std::size_t>(width));
    put_le(out, out.size() - static_cast<std::size_t>(width), value, width);
}

// Adds up to three zero bytes. build calls it on the whole output, so it is the position in the
// finished object that ends up a multiple of 4, not just the length of one section.
void pad4(std::vector<std::uint8_t>& out) {
    while (out.size() % 4 != 0) out.push_back(0);
}

// The flag bit that global puts into a symbol for its section; symbol() bypasses it and takes the
// flags as given.
std::uint32_t section_flag(Section s) {
    switch (s) {
        case Section::Code: return 0x400;
        case Section::Data: return 0x800;
        case Section::Bss: return 0x1000;
        case Section::Lit: return 0x2000;
    }
    return 0;
}

std::optional<Section> section_named(std::string_view name) {
    if (name == "code") return Section::Code;
    if (name == "data") return Section::Data;
    if (name == "bss") return Section::Bss;
    if (name == "lit") return Section::Lit;
    return std::nullopt;
}

// A number in decimal or "0x" hexadecimal, with an optional sign.
std::optional<std::int64_t> parse_number(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    // The size test wants a digit after the prefix, so a bare "0x" stays decimal and is then
    // refused at the 'x'.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    // The whole text has to be consumed and the magnitude must fit in 32 bits, whatever the sign.
    // A second sign, as in "--4", fails too, because from_chars takes no minus for an unsigned
    // type. The result is 64 bits wide so that callers can apply their own limits.
    if (ec != std::errc{} || end != s.data() + s.size() || v > 0xFFFFFFFFull) return std::nullopt;
    return negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
}

// "name", "name+4", "lit-0x1": the name and the offset added to it.
std::pair<std::string_view, std::int64_t> split_target(std::string_view t) {
    const auto at = t.find_last_of("+-");
    // A sign at position 0 is not a separator, and a tail that is no number leaves the text whole:
    // "lit-0x1" gives "lit" and -1, while "my-label" stays one name.
    if (at != std::string_view::npos && at > 0) {
        if (const auto n = parse_number(t.substr(at))) return {t.substr(0, at), *n};
    }
    return {t, 0};
}

}  // namespace

std::uint32_t tag_word(std::string_view four) {
    std::uint32_t w = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        // Short names are filled up with spaces and characters after the fourth are ignored, so
        // "AB" gives 0x41422020. The cast to an unsigned byte keeps a negative char from setting
        // the higher bits.
        w = (w << 8) | static_cast<std::uint8_t>(k < four.size() ? four[k] : ' ');
    }
    return w;
}

std::uint32_t f32_bits(float value) { return std::bit_cast<std::uint32_t>(value); }

void Assembler::fail(std::string message) {
    // The first message wins, since later ones are often just its consequences. Builder calls go
    // on working after an error, and build refuses the result.
    if (error_.empty()) error_ = std::move(message);
}

// The buffer that put appends to, or null in bss, which has a size but no contents.
std::vector<std::uint8_t>* Assembler::current() {
    switch (section_) {
        case Section::Code: return &code_;
        case Section::Data: return &data_;
        case Section::Lit: return &lit_;
        case Section::Bss: return nullptr;
    }
    return nullptr;
}

// Labels, symbol values and fixup offsets are all taken from here, so they count from the start of
// their own section and not from the start of the object.
std::uint32_t Assembler::here() const {
    switch (section_) {
        case Section::Code: return static_cast<std::uint32_t>(code_.size());
        case Section::Data: return static_cast<std::uint32_t>(data_.size());
        case Section::Lit: return static_cast<std::uint32_t>(lit_.size());
        case Section::Bss: return bss_;
    }
    return 0;
}

// Every emitted byte passes through here, apart from space in bss. A write in bss records an error
// and leaves the bss size as it was.
void Assembler::put(std::uint32_t value, int width) {
    auto* out = current();
    if (out == nullptr) return fail("bss holds no bytes; use space()");
    append_le(*out, value, width);
}

Assembler& Assembler::section(Section s) {
    section_ = s;
    return *this;
}

Assembler& Assembler::label(std::string name) {
    // A repeated name keeps its first place and records an error. All sections share one set of
    // label names.
    if (!labels_.emplace(name, std::pair{section_, here()}).second) fail(fmt::format("label {} defined twice", name));
    return *this;
}

Assembler& Assembler::global(std::string name, bool callable) {
    // The name is also defined as a label, so code can refer to it. This has to come before the
    // name is moved into the symbol on the next statement.
    label(name);
    symbols_.push_back(Sym{std::move(name), section_, here(), section_flag(section_) | (callable ? 0x40u : 0u), {}});
    return *this;
}

Assembler& Assembler::symbol(std::string name, std::uint32_t value, std::uint32_t flags,
                             std::optional<std::uint32_t> hash) {
    // Adds a table row and no label, so a target cannot refer to this name unless label or global
    // defines it as well. No check is made on the value, the flags or a repeated name.
    symbols_.push_back(Sym{std::move(name), section_, value, flags, hash});
    return *this;
}

Assembler& Assembler::header_word(std::uint32_t word) {
    header_word_ = word;
    return *this;
}

std::uint32_t Assembler::import(std::string_view name) {
    // The index is the size of the list before the name is added, so it equals the name's position
    // in imports_. Asking for a known name gives back its old index and adds nothing.
    const auto [at, added] = import_index_.try_emplace(std::string(name), static_cast<std::uint32_t>(imports_.size()));
    if (added) imports_.emplace_back(name);
    return at->second;
}

Assembler& Assembler::enter(std::uint16_t locals, std::uint16_t args) {
    // Stored little-endian, the packed word puts locals in the first two bytes and args in the
    // last two: enter(8, 2) passes 0x00020008.
    return op(Op::ENTER, locals | (static_cast<std::uint32_t>(args) << 16));
}

Assembler& Assembler::op(Op o) {
    const auto info = zvk_formats::vso::opcode(static_cast<std::uint8_t>(o));
    // Just an opcode known to need an operand is refused. A value that has no entry in the opcode
    // table is written as it is, which lets a test place an odd byte in the code.
    if (info && info->operand_len != 0) {
        fail(fmt::format("{} needs a {}-byte operand", info->name, info->operand_len));
        return *this;
    }
    put(static_cast<std::uint8_t>(o), 1);
    return *this;
}

Assembler& Assembler::op(Op o, std::uint32_t operand) {
    const auto info = zvk_formats::vso::opcode(static_cast<std::uint8_t>(o));
    // Here the table entry is required, because it tells how many operand bytes to write. An
    // operand wider than that loses its high bytes in put.
    if (!info || info->operand_len == 0) {
        fail(fmt::format("opcode {} takes no operand", static_cast<int>(o)));
        return *this;
    }
    put(static_cast<std::uint8_t>(o), 1);
    put(operand, info->operand_len);
    return *this;
}

Assembler& Assembler::op(Op o, std::string_view target, std::int32_t addend) {
    const auto info = zvk_formats::vso::opcode(static_cast<std::uint8_t>(o));
    if (!info || info->operand_len != 4) {
        fail(fmt::format("opcode {} has no 4-byte operand to fix up", static_cast<int>(o)));
        return *this;
    }
    // The opcode goes out first so that word notes the position of the operand, one byte further
    // on, as the place to fix up.
    put(static_cast<std::uint8_t>(o), 1);
    return word(target, addend);
}

Assembler& Assembler::call(std::string_view target, Op call) { return op(Op::ADDRG, target).op(call); }

Assembler& Assembler::word(std::uint32_t value) {
    put(value, 4);
    return *this;
}

Assembler& Assembler::word(std::string_view target, std::int32_t addend) {
    // Declaring the import now fixes its index by first use and guarantees that build will find
    // the name in imports_.
    if (target.starts_with("@")) import(target.substr(1));
    // The offset must be noted before the placeholder is written, as put moves here() forward by
    // four. In bss the fixup is still noted, but the error from put makes build stop before it
    // looks at any fixup.
    fixups_.push_back(Fixup{section_, here(), std::string(target), addend});
    put(0, 4);
    return *this;
}

Assembler& Assembler::half(std::uint16_t value) {
    put(value, 2);
    return *this;
}

Assembler& Assembler::byte(std::uint8_t value) {
    put(value, 1);
    return *this;
}

Assembler& Assembler::bytes(std::span<const std::uint8_t> raw) {
    for (std::uint8_t b : raw) put(b, 1);
    return *this;
}

Assembler& Assembler::string(std::string_view text) {
    for (char c : text) put(static_cast<std::uint8_t>(c), 1);
    put(0, 1);
    return *this;
}

Assembler& Assembler::align(std::uint32_t to) {
    // Zero would divide by zero in the loop below, so it means no alignment. Other values need not
    // be powers of two.
    if (to == 0) return *this;
    while (here() % to != 0) space(1);
    return *this;
}

Assembler& Assembler::space(std::uint32_t n) {
    if (section_ == Section::Bss) {
        bss_ += n;
    } else {
        for (std::uint32_t k = 0; k < n; ++k) put(0, 1);
    }
    return *this;
}

Assembler& Assembler::object(std::string_view kind, std::span<const std::uint32_t> fields, std::uint32_t id,
                             std::uint32_t flags) {
    // In memory order this is the tag, the kind's own fields, the identifier and the flags. The
    // object stays open for chunks until close is called.
    tag(kind);
    for (std::uint32_t f : fields) word(f);
    return word(id).word(flags);
}

Assembler& Assembler::chunk(std::string_view tag_name, std::span<const std::uint32_t> words) {
    tag(tag_name);
    for (std::uint32_t w : words) word(w);
    return *this;
}

tl::expected<Object, std::string> Assembler::build() const {
    if (!error_.empty()) return tl::unexpected(error_);
    // Fixups are patched into copies, which keeps build const: it can be called again, or after
    // more has been added, and starts from unpatched buffers each time.
    std::vector<std::uint8_t> code = code_, data = data_, lit = lit_;
    // Finds the copy that holds a fixup. Null stands for bss, which cannot occur below because a
    // word in bss has already set error_.
    const auto held = [&](Section s) -> std::vector<std::uint8_t>* {
        return s == Section::Code ? &code : s == Section::Data ? &data : s == Section::Lit ? &lit : nullptr;
    };

    struct RelocOut {
        std::uint32_t offset;
        Section holder;
    };
    std::vector<RelocOut> relocs;
    std::vector<std::uint32_t> import_refs;
    for (const Fixup& f : fixups_) {
        std::uint32_t word = 0;
        if (f.target.starts_with("@")) {
            // A row in the import reference table carries an offset but no section, unlike a
            // relocation row, so references are limited to code.
            if (f.holder != Section::Code) return tl::unexpected(fmt::format("import {} referenced outside code", f.target));
            const auto found = std::find(imports_.begin(), imports_.end(), f.target.substr(1));
            const auto index = static_cast<std::uint32_t>(found - imports_.begin());
            // The low byte 0xFF sets an import apart from the section numbers 0 to 3 used by
            // relocations. The upper part is an odd number made from the index: import 0 gives
            // 0x1FF and import 3 gives 0x7FF.
            word = ((2 * index + 1) << 8) | 0xFF;
            import_refs.push_back(f.offset);
        } else {
            const auto [name, extra] = split_target(f.target);
            Section target{};
            std::int64_t addend = extra + f.addend;
            // Section names are tried before labels, so a label called "data" cannot be reached as
            // a target. A section name stands for offset 0 of that section.
            if (const auto s = section_named(name)) {
                target = *s;
            } else if (const auto it = labels_.find(std::string(name)); it != labels_.end()) {
                target = it->second.first;
                // The label's offset joins the offset written in the text and the one passed by
                // the caller. For a label at 0x10, the target "name+4" with an addend of 8 yields
                // 0x1C.
                addend += it->second.second;
            } else {
                return tl::unexpected(fmt::format("undefined label {}", name));
            }
            // The limit applies to the final sum, which shares its word with the section number
            // and has 24 signed bits: -8388608 to 8388607.
            if (addend < -(1 << 23) || addend >= (1 << 23)) {
                return tl::unexpected(fmt::format("addend of {} does not fit in 24 bits", f.target));
            }
            // The section goes in the low byte and the addend above it: "code+0x1c" gives 0x1C00,
            // and "lit-1" gives 0xFFFFFF03. Converting to unsigned before the shift keeps the bits
            // of a negative addend.
            word = (static_cast<std::uint32_t>(addend) << 8) | static_cast<std::uint32_t>(target);
            // The row records where the word lies and which section holds it; the section it
            // points to is found in the word itself.
            relocs.push_back(RelocOut{f.offset, f.holder});
        }
        put_le(*held(f.holder), f.offset, word, 4);
    }
    // put_le would silently cut a larger count down to its low 16 bits, so this must be checked
    // before the header is written. The sum is tested too because it has a field of its own.
    if (symbols_.size() > 0xFFFF || imports_.size() > 0xFFFF || relocs.size() > 0xFFFF ||
        import_refs.size() > 0xFFFF || symbols_.size() + imports_.size() > 0xFFFF) {
        return tl::unexpected(std::string("too many table entries for the header's 16-bit counts"));
    }

    // Names are stored one after another, symbols first, each with a closing zero and without
    // merging equal ones. Offsets count from the start of this table: symbol "add" followed by
    // import "f" gives 0 and 4.
    std::vector<std::uint8_t> strings;
    std::vector<std::uint32_t> sym_names, imp_names;
    for (const Sym& s : symbols_) {
        sym_names.push_back(static_cast<std::uint32_t>(strings.size()));
        strings.insert(strings.end(), s.name.begin(), s.name.end());
        strings.push_back(0);
    }
    for (const std::string& name : imports_) {
        imp_names.push_back(static_cast<std::uint32_t>(strings.size()));
        strings.insert(strings.end(), name.begin(), name.end());
        strings.push_back(0);
    }

    Object obj;
    auto& out = obj.bytes;
    // Reserves the header as zeros. It can be filled only once the tables behind it have their
    // places, and fields not set at the end stay zero.
    out.resize(kHeaderSize);
    // Each layout entry is taken just before its table is appended, so the order of these blocks
    // is the order in the object. Symbol rows have 16 bytes and import rows 12: with one of each,
    // imports start at 104 and code at 116.
    obj.layout.symbols = out.size();
    for (std::size_t k = 0; k < symbols_.size(); ++k) {
        const Sym& s = symbols_[k];
        append_le(out, sym_names[k], 4);
        // A hash given by the caller replaces the computed one, which allows a symbol whose hash
        // does not match its name.
        append_le(out, s.hash.value_or(zvk_formats::flow::name_hash(s.name)), 4);
        append_le(out, s.value, 4);
        append_le(out, s.flags, 4);
    }
    obj.layout.imports = out.size();
    for (std::size_t k = 0; k < imports_.size(); ++k) {
        append_le(out, imp_names[k], 4);
        append_le(out, zvk_formats::flow::name_hash(imports_[k]), 4);
        append_le(out, 0, 4);
    }
    obj.layout.code = out.size();
    out.insert(out.end(), code.begin(), code.end());
    // Padding comes after each section so that the next table starts on a multiple of 4. The
    // header keeps the length without it: 5 bytes of code are followed by 3 zeros and still
    // counted as 5.
    pad4(out);
    obj.layout.data = out.size();
    out.insert(out.end(), data.begin(), data.end());
    pad4(out);
    obj.layout.lit = out.size();
    out.insert(out.end(), lit.begin(), lit.end());
    pad4(out);
    obj.layout.strings = out.size();
    out.insert(out.end(), strings.begin(), strings.end());
    pad4(out);
    obj.layout.relocs = out.size();
    // Each row has 8 bytes: the offset, a byte with 4, the number of the holding section and two
    // zero bytes. The table size in the header relies on that width.
    for (const RelocOut& r : relocs) {
        append_le(out, r.offset, 4);
        append_le(out, 4, 1);
        append_le(out, static_cast<std::uint32_t>(r.holder), 1);
        append_le(out, 0, 2);
    }
    obj.layout.import_refs = out.size();
    for (std::uint32_t offset : import_refs) {
        append_le(out, offset, 4);
        append_le(out, 4, 4);
    }
    obj.layout.end = out.size();

    // From here on nothing may be appended; the two helpers overwrite fields in the reserved
    // header at fixed offsets.
    const Layout& l = obj.layout;
    const auto u32 = [&](std::size_t at, std::size_t v) { put_le(out, at, static_cast<std::uint32_t>(v), 4); };
    const auto u16 = [&](std::size_t at, std::size_t v) { put_le(out, at, static_cast<std::uint32_t>(v), 2); };
    u32(0, 0x464F424A);
    u16(4, 1);
    u32(8, header_word_);
    u32(12, l.code);
    u32(16, code.size());
    u32(20, l.data);
    u32(24, data.size());
    u32(28, l.lit);
    u32(32, lit.size());
    // Only the size of bss is recorded, since the section takes up no bytes in the object.
    u32(40, bss_);
    u32(44, l.relocs);
    u32(48, 8 * relocs.size());
    u32(52, l.import_refs);
    u32(56, 8 * import_refs.size());
    u32(60, l.symbols);
    u32(64, l.imports);
    u32(68, l.strings);
    u32(72, strings.size());
    u16(76, symbols_.size() + imports_.size());
    u16(78, symbols_.size());
    u16(80, imports_.size());
    u16(82, relocs.size());
    u16(84, import_refs.size());
    return obj;
}

std::vector<std::uint8_t> Assembler::bytes() const {
    auto built = build();
    if (!built) {
        std::fprintf(stderr, "vso assembler: %s\n", built.error().c_str());
        std::abort();
    }
    // The move is needed because a member of a local is not moved on return by itself.
    return std::move(built->bytes);
}

void resource_data(Assembler& a, std::span<const ResourceRecord> records) {
    // Names go to lit and choice lists after the table, under labels of
    // their own.
    const auto lit_string = [&](const std::string& label, const std::string& text) {
        a.section(Section::Lit).label(label).string(text);
    };
    // Aligning first gives the table's own start, and writing to lit afterwards does not shift it,
    // so "_ResourceData" lands exactly at this offset.
    const std::uint32_t base = [&] {
        a.section(Section::Data).align(4);
        return a.here();
    }();
    // The table's offset and the record index make up the label names: in empty data, the name of
    // record 2 is labelled "_res0_2_name".
    const std::string prefix = fmt::format("_res{:x}_", base);
    for (std::size_t k = 0; k < records.size(); ++k) {
        const ResourceRecord& r = records[k];
        if (r.name) lit_string(fmt::format("{}{}_name", prefix, k), *r.name);
        if (r.second) lit_string(fmt::format("{}{}_second", prefix, k), *r.second);
        for (std::size_t c = 0; c < r.choices.size(); ++c) {
            lit_string(fmt::format("{}{}_{}_name", prefix, k, c), r.choices[c].name);
            lit_string(fmt::format("{}{}_{}_second", prefix, k, c), r.choices[c].second);
        }
    }
    // The strings left lit as the current section, so the switch back is required before the table
    // is written.
    a.section(Section::Data).global("_ResourceData");
    // A missing part becomes a plain zero word with no relocation, while a present one becomes a
    // relocated word.
    const auto ptr = [&](bool present, const std::string& label) {
        if (present) {
            a.word(label);
        } else {
            a.word(0);
        }
    };
    for (std::size_t k = 0; k < records.size(); ++k) {
        const ResourceRecord& r = records[k];
        // A record is seven words, 28 bytes: id, two string pointers, the carried word, two zeros
        // and the pointer to the choice list. That pointer refers to a label defined further down,
        // which the fixups allow.
        a.word(r.id);
        ptr(r.name.has_value(), fmt::format("{}{}_name", prefix, k));
        ptr(r.second.has_value(), fmt::format("{}{}_second", prefix, k));
        a.word(r.carried).word(0).word(0);
        ptr(r.selector.has_value(), fmt::format("{}{}_choices", prefix, k));
    }
    // One more record's worth of zeros follows the last record. With no records at all, the table
    // is just these 28 bytes.
    a.space(28);
    for (std::size_t k = 0; k < records.size(); ++k) {
        const ResourceRecord& r = records[k];
        // The condition matches the one used for the pointer above, so each list pointer has its
        // label. A selector with no choices still gets a list, made of the selector and the zero
        // entry.
        if (!r.selector) continue;
        a.label(fmt::format("{}{}_choices", prefix, k)).word(*r.selector);
        for (std::size_t c = 0; c < r.choices.size(); ++c) {
            a.word(fmt::format("{}{}_{}_name", prefix, k, c));
            a.word(fmt::format("{}{}_{}_second", prefix, k, c));
            a.word(r.choices[c].value).word(0);
        }
        // An entry is four words, so this adds one entry of zeros after the choices.
        a.space(16);
    }
}

namespace {

// One source line cut into its parts: whitespace and commas separate, a
// double-quoted text is one part with its escapes undone.
tl::expected<std::vector<std::string>, std::string> tokens(std::string_view line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // A comment is recognised only between parts or at the end of a bare word; a semicolon
        // inside quotes is ordinary text.
        if (c == ';') break;
        if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
            ++i;
            continue;
        }
        std::string tok;
        if (c == '"') {
            // The opening quote stays in the part as a mark, so that .string can tell text from a
            // bare word and an empty text is still a part. Users of the text strip this one
            // character.
            tok.push_back('"');
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\' && i < line.size()) {
                    const char e = line[i++];
                    switch (e) {
                        case 'n': d = '\n'; break;
                        case 't': d = '\t'; break;
                        case 'r': d = '\r'; break;
                        case '0': d = '\0'; break;
                        case 'x': {
                            unsigned v = 0;
                            // Reads one or two hex digits and no more, so "\x41B" is the byte 0x41
                            // followed by the letter B. The index then moves to wherever the
                            // digits ended.
                            const auto [p, ec] = std::from_chars(line.data() + i, line.data() + std::min(i + 2, line.size()), v, 16);
                            if (ec != std::errc{}) return tl::unexpected(std::string("bad \\x escape"));
                            i = static_cast<std::size_t>(p - line.data());
                            d = static_cast<char>(v);
                            break;
                        }
                        // Any other escaped character stands for itself, which covers the quote
                        // and the backslash.
                        default: d = e; break;
                    }
                }
                tok.push_back(d);
            }
            if (!closed) return tl::unexpected(std::string("unterminated string"));
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != ',' &&
                   line[i] != ';') {
                tok.push_back(line[i++]);
            }
        }
        out.push_back(std::move(tok));
    }
    return out;
}

std::optional<float> parse_float(const std::string& s) {
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    // strtof stops quietly at the first character it cannot use, so the end is compared to refuse
    // text such as "1.5abc".
    if (end != s.c_str() + s.size()) return std::nullopt;
    return v;
}

// Turns the parts of one line into builder calls. There must be at least one part, which assemble
// ensures by skipping empty lines. Errors returned here concern the text; those the builder finds
// stay in the builder.
tl::expected<void, std::string> assemble_line(Assembler& a, const std::vector<std::string>& t) {
    const auto err = [](std::string m) { return tl::unexpected(std::move(m)); };
    const std::string& head = t[0];
    const auto number = [&](std::size_t k, int width) -> tl::expected<std::uint32_t, std::string> {
        if (k >= t.size()) return tl::unexpected(fmt::format("{} needs an operand", head));
        const auto n = parse_number(t[k]);
        const std::int64_t lim = std::int64_t{1} << (8 * width);
        // Accepts both signed and unsigned readings of the width: two bytes take -32768 to 65535.
        // A negative value comes back as 32 bits, and the narrower store keeps its low bytes, so
        // -1 ends up as FF FF.
        if (!n || *n >= lim || *n < -lim / 2) return tl::unexpected(fmt::format("bad {}-byte number {}", width, t[k]));
        return static_cast<std::uint32_t>(*n);
    };
    const auto args = [&](std::size_t n) -> tl::expected<void, std::string> {
        if (t.size() != n + 1) return tl::unexpected(fmt::format("{} takes {} operand(s)", head, n));
        return {};
    };
    // Numbers become plain words and other text becomes a relocated target, so one .word line can
    // mix both.
    const auto value = [&](const std::string& tok) -> tl::expected<void, std::string> {
        if (const auto n = parse_number(tok)) {
            if (*n >= (std::int64_t{1} << 32) || *n < -(std::int64_t{1} << 31)) return err("number out of range " + tok);
            a.word(static_cast<std::uint32_t>(*n));
        } else {
            a.word(tok);
        }
        return {};
    };

    if (head.ends_with(":") && t.size() == 1) {
        a.label(head.substr(0, head.size() - 1));
        return {};
    }
    if (head.starts_with(".")) {
        // A section name with anything after it does not match here and ends as an unknown
        // directive.
        if (const auto s = section_named(head.substr(1)); s && t.size() == 1) {
            a.section(*s);
            return {};
        }
        if (head == ".func" || head == ".global") {
            if (auto ok = args(1); !ok) return ok;
            if (head == ".func") {
                a.func(t[1]);
            } else {
                a.global(t[1]);
            }
            return {};
        }
        if (head == ".import") {
            if (auto ok = args(1); !ok) return ok;
            a.import(t[1]);
            return {};
        }
        if (head == ".header") {
            auto n = number(1, 4);
            if (!n) return tl::unexpected(n.error());
            a.header_word(*n);
            return {};
        }
        if (head == ".word") {
            for (std::size_t k = 1; k < t.size(); ++k) {
                if (auto ok = value(t[k]); !ok) return ok;
            }
            return {};
        }
        if (head == ".half" || head == ".byte") {
            const int width = head == ".half" ? 2 : 1;
            for (std::size_t k = 1; k < t.size(); ++k) {
                auto n = number(k, width);
                if (!n) return tl::unexpected(n.error());
                if (width == 2) {
                    a.half(static_cast<std::uint16_t>(*n));
                } else {
                    a.byte(static_cast<std::uint8_t>(*n));
                }
            }
            return {};
        }
        if (head == ".float") {
            for (std::size_t k = 1; k < t.size(); ++k) {
                const auto f = parse_float(t[k]);
                if (!f) return err("bad float " + t[k]);
                a.f32(*f);
            }
            return {};
        }
        if (head == ".string") {
            if (auto ok = args(1); !ok) return ok;
            if (!t[1].starts_with("\"")) return err(".string wants a quoted text");
            a.string(std::string_view(t[1]).substr(1));
            return {};
        }
        if (head == ".tag") {
            if (auto ok = args(1); !ok) return ok;
            std::string_view name = t[1];
            if (name.starts_with("\"")) name.remove_prefix(1);
            // The text must be exactly four characters although tag_word would pad it; a tag with
            // spaces has to be quoted, as in "AB  ".
            if (name.size() != 4) return err("a tag has four letters");
            a.tag(name);
            return {};
        }
        if (head == ".align" || head == ".space") {
            if (auto ok = args(1); !ok) return ok;
            auto n = number(1, 4);
            if (!n) return tl::unexpected(n.error());
            if (head == ".align") {
                a.align(*n);
            } else {
                a.space(*n);
            }
            return {};
        }
        return err("unknown directive " + head);
    }

    const auto op = zvk_formats::vso::opcode_named(head);
    if (!op) return err("unknown instruction " + head);
    // The entry is used without a check, so each instruction name that opcode_named knows must
    // have a row in the opcode table.
    const auto info = *zvk_formats::vso::opcode(static_cast<std::uint8_t>(*op));
    // ENTER is written with two operands that share one operand word, so it cannot take the
    // general path, which allows one at most.
    if (*op == Op::ENTER) {
        if (auto ok = args(2); !ok) return ok;
        auto l = number(1, 2), n = number(2, 2);
        if (!l) return tl::unexpected(l.error());
        if (!n) return tl::unexpected(n.error());
        a.enter(static_cast<std::uint16_t>(*l), static_cast<std::uint16_t>(*n));
        return {};
    }
    // asgnb shifts the size left by 8, so "ASGNB 12" stores 0xC00. The general path would store
    // the 12 unshifted.
    if (*op == Op::ASGNB) {
        if (auto ok = args(1); !ok) return ok;
        auto n = number(1, 2);
        if (!n) return tl::unexpected(n.error());
        a.asgnb(static_cast<std::uint16_t>(*n));
        return {};
    }
    if (auto ok = args(info.operand_len == 0 ? 0 : 1); !ok) return ok;
    if (info.operand_len == 0) {
        a.op(*op);
    } else if (info.operand_len < 4) {
        auto n = number(1, info.operand_len);
        if (!n) return tl::unexpected(n.error());
        // A short operand must be a number, since a fixup always covers four bytes.
        a.op(*op, *n);
    } else if (const bool bits = t[1].find_first_of("xX") != std::string::npos;
               *op == Op::CNSTF4 && !bits && parse_float(t[1])) {
        a.cnstf(*parse_float(t[1]));
    } else if (const auto n = parse_number(t[1])) {
        if (*n >= (std::int64_t{1} << 32) || *n < -(std::int64_t{1} << 31)) return err("number out of range " + t[1]);
        a.op(*op, static_cast<std::uint32_t>(*n));
    } else {
        a.op(*op, t[1]);
    }
    return {};
}

}  // namespace

tl::expected<Object, std::string> assemble(std::string_view source) {
    Assembler a;
    std::size_t line_no = 0;
    std::size_t start = 0;
    // With `<=`, the text after a final newline is visited as one empty line, which adds nothing.
    // Setting stop to the size on the last line makes start pass the end and finishes the loop.
    while (start <= source.size()) {
        std::size_t stop = source.find('\n', start);
        if (stop == std::string_view::npos) stop = source.size();
        const std::string_view line = source.substr(start, stop - start);
        ++line_no;
        auto t = tokens(line);
        if (!t) return tl::unexpected(fmt::format("line {}: {}", line_no, t.error()));
        if (!t->empty()) {
            // A label may share its line with what follows it.
            if (t->size() > 1 && t->front().ends_with(":")) {
                a.label(t->front().substr(0, t->front().size() - 1));
                t->erase(t->begin());
            }
            if (auto ok = assemble_line(a, *t); !ok) return tl::unexpected(fmt::format("line {}: {}", line_no, ok.error()));
        }
        start = stop + 1;
    }
    // Targets may refer to later lines, so they are resolved only now; an undefined label is
    // therefore reported without a line number.
    return a.build();
}

}  // namespace zvk_testing::vso
