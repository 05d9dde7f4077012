#pragma once
// The opcodes of the front-end script bytecode: one opcode byte, then 0 to 4
// operand bytes. Names follow the compiler's intermediate-code operators.

#include <cstdint>
#include <optional>
#include <string_view>

namespace zvk_formats::vso {

enum class Op : std::uint8_t {
    ENTER = 0, END = 1,
    CNSTF4 = 2, CNSTI1 = 3, CNSTI2 = 4, CNSTI4 = 5, CNSTU1 = 6, CNSTU2 = 7, CNSTU4 = 8, CNSTP4 = 9,
    ARGF = 10, ARGI = 11, ARGU = 12, ARGP = 13, ARGB = 14,
    ASGNF4 = 15, ASGNI1 = 16, ASGNI2 = 17, ASGNI4 = 18, ASGNU1 = 19, ASGNU2 = 20, ASGNU4 = 21, ASGNP4 = 22,
    INDIRF4 = 24, INDIRI1 = 25, INDIRI2 = 26, INDIRI4 = 27, INDIRU1 = 28, INDIRU2 = 29, INDIRU4 = 30, INDIRP4 = 31,
    ASGNB = 32,
    CVFI = 34, CVIF = 35,
    CV24 = 36, CV25 = 37, CV26 = 38, CV27 = 39, CV28 = 40, CV29 = 41, CV2A = 42, CV2B = 43,
    CV2C = 44, CV2D = 45, CV2E = 46, CV2F = 47, CV30 = 48, CV31 = 49,
    NEGF = 50, NEGI = 51,
    CALLF = 52, CALLI = 53, CALLU = 54, CALLP = 55, CALLV = 56,
    RETF = 67, RETI = 68, RETU = 69, RETP = 70, RETV = 71,
    ADDRG = 72, ADDRF = 73, ADDRL = 74,
    ADDF = 75, ADDI = 76, ADDP = 77, ADDU = 78, SUBF = 79, SUBI = 80, SUBP = 81, SUBU = 82,
    LSHI = 83, LSHU = 84, MODI = 85, MODU = 86, RSHI = 87, RSHU = 88,
    BANDI = 89, BANDU = 90, BCOMI = 91, BCOMU = 92, BORI = 93, BORU = 94, BXORI = 95, BXORU = 96,
    DIVF = 97, DIVI = 98, DIVU = 99, MULF = 100, MULI = 101, MULU = 102,
    EQF = 103, EQI = 104, EQU = 105, GEF = 106, GEI = 107, GEU = 108, GTF = 109, GTI = 110, GTU = 111,
    LEF = 112, LEI = 113, LEU = 114, LTF = 115, LTI = 116, LTU = 117, NEF = 118, NEI = 119, NEU = 120,
    JUMPV = 121, CALLB = 122, POP = 124,
};

struct OpcodeInfo {
    std::string_view name;
    std::uint8_t operand_len = 0;
};

// Name and operand length of an opcode byte, or nothing for a byte that is no
// opcode (23, 33, 57 to 66, 123 and 125 to 255).
std::optional<OpcodeInfo> opcode(std::uint8_t byte);

// The opcode of a name as `opcode` gives it, for assemblers and tools.
std::optional<Op> opcode_named(std::string_view name);

}  // namespace zvk_formats::vso
