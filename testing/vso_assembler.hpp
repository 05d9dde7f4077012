#pragma once
// Builds synthetic compiled script objects (".vso") for tests, from a small
// builder API or from assembly text. Labels may be used before they are
// defined; a target is a label or symbol name, "@name" for an import, or an
// explicit section offset such as "code+0x1c", "lit-1" or "bss".
//
//     zvk_testing::vso::Assembler a;
//     a.func("add").enter(0, 0).op(Op::ADDRF, 0).op(Op::INDIRI4)
//      .op(Op::ADDRF, 4).op(Op::INDIRI4).op(Op::ADDI).op(Op::RETI).end();
//     auto bytes = a.bytes();
//
// The same in text, one instruction or directive per line (";" comments):
//
//     .func add
//         ENTER 0 0
//         ADDRF 0
//         ...
//         END

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <tl/expected.hpp>

#include "zvk_formats/vso_opcode.hpp"

namespace zvk_testing::vso {

using zvk_formats::vso::Op;

enum class Section : std::uint8_t { Code = 0, Data = 1, Bss = 2, Lit = 3 };

// Where each table of a built object starts in its bytes, so that a test can
// break one field on purpose.
struct Layout {
    std::size_t symbols = 0, imports = 0, code = 0, data = 0, lit = 0, strings = 0, relocs = 0, import_refs = 0;
    std::size_t end = 0;
};

struct Object {
    std::vector<std::uint8_t> bytes;
    Layout layout;
};

// A four-letter tag as the layer data stores it, first letter in the most
// significant byte ("SPRT" is 0x53505254).
std::uint32_t tag_word(std::string_view four);
std::uint32_t f32_bits(float value);

class Assembler {
public:
    // Placement.
    Assembler& section(Section s);
    Assembler& label(std::string name);
    // A symbol at the current place of the current section; `callable` adds
    // the flag of a function callable from outside.
    Assembler& global(std::string name, bool callable = false);
    // A symbol with every field given, for objects that are odd on purpose.
    Assembler& symbol(std::string name, std::uint32_t value, std::uint32_t flags,
                      std::optional<std::uint32_t> hash = std::nullopt);
    Assembler& header_word(std::uint32_t word);
    // Index of an import, declared on first use.
    std::uint32_t import(std::string_view name);

    // Code.
    Assembler& func(std::string name) { return section(Section::Code).global(std::move(name), true); }
    Assembler& enter(std::uint16_t locals, std::uint16_t args);
    Assembler& end() { return op(Op::END); }
    Assembler& op(Op o);
    // 1, 2 or 4 operand bytes as the opcode table says (ENTER: locals | args << 16).
    Assembler& op(Op o, std::uint32_t operand);
    // A 4-byte operand fixed up at load: a relocation or an import reference.
    Assembler& op(Op o, std::string_view target, std::int32_t addend = 0);
    Assembler& cnstf(float value) { return op(Op::CNSTF4, f32_bits(value)); }
    Assembler& cnsti(std::int32_t value) { return op(Op::CNSTI4, static_cast<std::uint32_t>(value)); }
    Assembler& asgnb(std::uint16_t size) { return op(Op::ASGNB, static_cast<std::uint32_t>(size) << 8); }
    // ADDRG target, then the call instruction.
    Assembler& call(std::string_view target, Op call = Op::CALLI);

    // Data, lit and bss (and raw words anywhere).
    Assembler& word(std::uint32_t value);
    Assembler& word(std::string_view target, std::int32_t addend = 0);  // relocated
    Assembler& half(std::uint16_t value);
    Assembler& byte(std::uint8_t value);
    Assembler& f32(float value) { return word(f32_bits(value)); }
    Assembler& bytes(std::span<const std::uint8_t> raw);
    Assembler& string(std::string_view text);  // zero-terminated
    Assembler& align(std::uint32_t to);
    Assembler& space(std::uint32_t n);  // zeros; in bss it grows the bss size
    Assembler& tag(std::string_view four) { return word(tag_word(four)); }

    // Layer data: `layer_data` places "_LayerData" in data; an object is its
    // kind tag, its kind fields, identifier and flags; a chunk its tag and
    // words; `close` ends an object with 1; the list ends with `word(0)`.
    Assembler& layer_data() { return section(Section::Data).global("_LayerData"); }
    Assembler& object(std::string_view kind, std::span<const std::uint32_t> fields, std::uint32_t id,
                      std::uint32_t flags);
    Assembler& chunk(std::string_view tag, std::span<const std::uint32_t> words);
    Assembler& close() { return word(1); }

    // Current place in the current section.
    std::uint32_t here() const;

    tl::expected<Object, std::string> build() const;
    // For tests whose source is known to be right: a failed build prints its
    // message and aborts.
    std::vector<std::uint8_t> bytes() const;

private:
    struct Fixup {
        Section holder;
        std::uint32_t offset;
        std::string target;
        std::int32_t addend;
    };
    struct Sym {
        std::string name;
        Section section;
        std::uint32_t value;
        std::uint32_t flags;
        std::optional<std::uint32_t> hash;
    };

    std::vector<std::uint8_t>* current();
    void put(std::uint32_t value, int width);
    void fail(std::string message);

    Section section_ = Section::Code;
    std::vector<std::uint8_t> code_, data_, lit_;
    std::uint32_t bss_ = 0;
    std::uint32_t header_word_ = 0;
    std::vector<Sym> symbols_;
    std::vector<std::string> imports_;
    std::unordered_map<std::string, std::uint32_t> import_index_;
    std::unordered_map<std::string, std::pair<Section, std::uint32_t>> labels_;
    std::vector<Fixup> fixups_;
    std::string error_;
};

// The resource table of a screen script: records from "_ResourceData" with
// their names in lit and optional choice lists in data. A name left out has
// no relocation.
struct ResourceChoice {
    std::string name;
    std::string second;
    std::uint32_t value = 0;
};
struct ResourceRecord {
    std::uint32_t id = 0;
    std::optional<std::string> name;
    std::optional<std::string> second;
    std::uint32_t carried = 0;  // the four bytes at 12
    std::optional<std::uint32_t> selector;  // a choice list when set
    std::vector<ResourceChoice> choices;
};
void resource_data(Assembler& a, std::span<const ResourceRecord> records);

// Assembles text: sections (.code .data .lit .bss), labels ("name:"),
// symbols (.func NAME callable code symbol, .global NAME), .import NAME,
// .header WORD, data (.word .half .byte .float .string .align .space .tag),
// and instructions as the listing prints them: "ENTER L A", "ASGNB SIZE",
// "CNSTF4 1.5", "CNSTI4 -3", "ADDRG @native", "LTI loop", "CNSTP4 lit+0x4".
// Errors name the line.
tl::expected<Object, std::string> assemble(std::string_view source);

}  // namespace zvk_testing::vso
