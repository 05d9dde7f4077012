#pragma once
// Compiled front-end script objects (".vso", magic "JBOF"): the code, data
// and lit sections, the bss size, symbols, imports, relocations and import
// references. `Vso::parse` checks everything on the bytes, so the script
// machine can trust what it loads; parsing never runs code.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_formats/util.hpp"
#include "zvk_formats/vso_opcode.hpp"
#include "zvk_formats/vso_records.hpp"

namespace zvk_formats::vso {

inline constexpr std::size_t kHeaderSize = 88;

// Symbol flag bits: the section bits (exactly one of them is set) and the
// mark of a function that may be called from outside.
inline constexpr std::uint32_t kFlagCallable = 0x40;
inline constexpr std::uint32_t kFlagCode = 0x400;
inline constexpr std::uint32_t kFlagData = 0x800;
inline constexpr std::uint32_t kFlagBss = 0x1000;
inline constexpr std::uint32_t kFlagLit = 0x2000;

struct Symbol {
    std::string name;
    std::string section;  // "code", "data", "bss" or "lit"
    std::uint32_t hash = 0;
    std::uint32_t value = 0;  // offset within its section
    std::uint32_t flags = 0;
    bool operator==(const Symbol&) const = default;
};

struct Import {
    std::string name;
    std::uint32_t hash = 0;
    bool operator==(const Import&) const = default;
};

struct Reloc {
    std::string section;  // where the word sits: "code", "data" or "lit"
    std::string target;   // "code", "data", "bss" or "lit"
    std::uint32_t offset = 0;
    std::int32_t addend = 0;  // 24 significant bits
    bool operator==(const Reloc&) const = default;
};

struct ImportRef {
    std::uint32_t import = 0;  // index into the import table
    std::uint32_t offset = 0;  // of the code word
    bool operator==(const ImportRef&) const = default;
};

struct Function {
    std::string name;
    std::uint32_t start = 0;
    std::uint32_t end = 0;  // exclusive
    bool operator==(const Function&) const = default;
};

struct Instruction {
    std::string_view name;  // from the opcode table
    Op op{};
    std::array<std::uint8_t, 4> operand{};  // the first `operand_len` bytes
    std::uint8_t operand_len = 0;
    std::uint32_t offset = 0;  // in the code

    // The operand bytes as one little-endian number.
    std::uint32_t operand_value() const;
};

struct Vso {
    std::uint32_t header_word = 0;
    std::vector<Symbol> symbols;
    std::vector<Import> imports;
    std::vector<Reloc> relocs;
    std::vector<ImportRef> import_refs;
    std::vector<std::uint8_t> code;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> lit;
    std::uint32_t bss_size = 0;

    static util::Result<Vso> parse(std::span<const std::uint8_t> bytes);

    // The code cut into functions at every END, in code order.
    util::Result<std::vector<Function>> functions() const;
    // The instructions of one code range, which must end on an instruction.
    util::Result<std::vector<Instruction>> disassemble(std::uint32_t start, std::uint32_t end) const;
    // Every function is ENTER ... END; fix-ups sit on 4-byte operands, one
    // each; every ADDRG operand carries a fix-up.
    util::Result<void> check_code() const;

    // The objects from "_LayerData" on (none without that symbol), with a
    // note when the list ends the way the old loader did not expect.
    util::Result<LayerList> layers() const;
    // The records from "_ResourceData" on, up to an all-zero record or the
    // end of the data (none without that symbol).
    util::Result<std::vector<Resource>> resources() const;
};

}  // namespace zvk_formats::vso
