/*
 * Maps opcode bytes to names and operand lengths, and names back to opcodes. Both directions come
 * from one list of rows: lookup by byte goes through a 256-entry table built from it at compile
 * time, while lookup by name scans the rows themselves.
 */
#include "zvk_formats/vso_opcode.hpp"

#include <array>

namespace zvk_formats::vso {

namespace {

struct Row {
    std::uint8_t byte;
    std::string_view name;
    std::uint8_t operand_len;
};

// Byte and name must agree with the Op enum, since opcode_named casts the byte straight to Op.
// CV24 to CV31 spell their own byte in hex: CV2A is 0x2A, or 42. If two rows shared a byte, the
// later one would win in the table.
constexpr Row kRows[] = {
    {0, "ENTER", 4}, {1, "END", 0},
    {2, "CNSTF4", 4}, {3, "CNSTI1", 1}, {4, "CNSTI2", 2}, {5, "CNSTI4", 4},
    {6, "CNSTU1", 1}, {7, "CNSTU2", 2}, {8, "CNSTU4", 4}, {9, "CNSTP4", 4},
    {10, "ARGF", 0}, {11, "ARGI", 0}, {12, "ARGU", 0}, {13, "ARGP", 0}, {14, "ARGB", 0},
    {15, "ASGNF4", 0}, {16, "ASGNI1", 0}, {17, "ASGNI2", 0}, {18, "ASGNI4", 0},
    {19, "ASGNU1", 0}, {20, "ASGNU2", 0}, {21, "ASGNU4", 0}, {22, "ASGNP4", 0},
    {24, "INDIRF4", 0}, {25, "INDIRI1", 0}, {26, "INDIRI2", 0}, {27, "INDIRI4", 0},
    {28, "INDIRU1", 0}, {29, "INDIRU2", 0}, {30, "INDIRU4", 0}, {31, "INDIRP4", 0},
    {32, "ASGNB", 3},
    {34, "CVFI", 1}, {35, "CVIF", 1},
    {36, "CV24", 1}, {37, "CV25", 1}, {38, "CV26", 1}, {39, "CV27", 1}, {40, "CV28", 1},
    {41, "CV29", 1}, {42, "CV2A", 1}, {43, "CV2B", 1}, {44, "CV2C", 1}, {45, "CV2D", 1},
    {46, "CV2E", 1}, {47, "CV2F", 1}, {48, "CV30", 1}, {49, "CV31", 1},
    {50, "NEGF", 0}, {51, "NEGI", 0},
    {52, "CALLF", 0}, {53, "CALLI", 0}, {54, "CALLU", 0}, {55, "CALLP", 0}, {56, "CALLV", 0},
    {67, "RETF", 0}, {68, "RETI", 0}, {69, "RETU", 0}, {70, "RETP", 0}, {71, "RETV", 0},
    {72, "ADDRG", 4}, {73, "ADDRF", 2}, {74, "ADDRL", 2},
    {75, "ADDF", 0}, {76, "ADDI", 0}, {77, "ADDP", 0}, {78, "ADDU", 0},
    {79, "SUBF", 0}, {80, "SUBI", 0}, {81, "SUBP", 0}, {82, "SUBU", 0},
    {83, "LSHI", 0}, {84, "LSHU", 0}, {85, "MODI", 0}, {86, "MODU", 0},
    {87, "RSHI", 0}, {88, "RSHU", 0}, {89, "BANDI", 0}, {90, "BANDU", 0},
    {91, "BCOMI", 0}, {92, "BCOMU", 0}, {93, "BORI", 0}, {94, "BORU", 0},
    {95, "BXORI", 0}, {96, "BXORU", 0}, {97, "DIVF", 0}, {98, "DIVI", 0},
    {99, "DIVU", 0}, {100, "MULF", 0}, {101, "MULI", 0}, {102, "MULU", 0},
    {103, "EQF", 4}, {104, "EQI", 4}, {105, "EQU", 4}, {106, "GEF", 4}, {107, "GEI", 4},
    {108, "GEU", 4}, {109, "GTF", 4}, {110, "GTI", 4}, {111, "GTU", 4}, {112, "LEF", 4},
    {113, "LEI", 4}, {114, "LEU", 4}, {115, "LTF", 4}, {116, "LTI", 4}, {117, "LTU", 4},
    {118, "NEF", 4}, {119, "NEI", 4}, {120, "NEU", 4},
    {121, "JUMPV", 0}, {122, "CALLB", 0}, {124, "POP", 0},
};

// The known flags are needed because an unlisted byte has operand length 0, just like END; only
// the flag tells them apart.
struct Table {
    std::array<OpcodeInfo, 256> info{};
    std::array<bool, 256> known{};
};

constexpr Table make_table() {
    Table t{};
    for (const Row& r : kRows) {
        t.info[r.byte] = OpcodeInfo{r.name, r.operand_len};
        t.known[r.byte] = true;
    }
    return t;
}

constexpr Table kTable = make_table();

}  // namespace

// Any byte value is a valid index into the 256 entries. Byte 73 gives ADDRF with 2 operand bytes,
// and 23 gives nothing. The name views a string literal, so it stays valid for the whole run.
std::optional<OpcodeInfo> opcode(std::uint8_t byte) {
    if (!kTable.known[byte]) return std::nullopt;
    return kTable.info[byte];
}

// The match is exact and case-sensitive.
std::optional<Op> opcode_named(std::string_view name) {
    for (const Row& r : kRows) {
        if (r.name == name) return static_cast<Op>(r.byte);
    }
    return std::nullopt;
}

}  // namespace zvk_formats::vso
