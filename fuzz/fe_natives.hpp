#pragma once
// What the fe_natives target and its seeds share: the script its host
// holds, and how an input spells its calls.

#include <cstdint>
#include <vector>

namespace zvk_fuzz::fe_natives {

// The script's strings in its lit section, at the machine's address of
// script 0's lit.
inline constexpr std::uint32_t kLit = 0x10D00000;
// The name of the puppet's clip.
inline constexpr std::uint32_t kWave = kLit + 30;
inline constexpr const char* kScript = R"(
.func Greet
    ENTER 0 8
    ADDRG greeting
    ARGP
    ADDRF 0
    INDIRI4
    ARGI
    ADDRG @VRELL_Printf
    CALLV
    RETV
    END
.lit
greeting: .string "%s|%d|%f|%c|%x|%g|%q|%"
wide: .half 0x41
    .half 0xE9
    .half 0
wave: .string "Wave"
)";

// One call: the native's place in the table (210 and up: the unported
// hash), the float mask and the argument words.
struct Call {
    std::uint8_t native = 0;
    std::uint32_t float_mask = 0;
    std::vector<std::uint32_t> args;
};

inline std::vector<std::uint8_t> encode(const std::vector<Call>& calls) {
    std::vector<std::uint8_t> out;
    auto u32 = [&](std::uint32_t w) {
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(w >> (8 * k)));
    };
    for (const Call& c : calls) {
        out.push_back(c.native);
        out.push_back(static_cast<std::uint8_t>(c.args.size()));
        u32(c.float_mask);
        for (std::uint32_t w : c.args) u32(w);
    }
    return out;
}

}  // namespace zvk_fuzz::fe_natives
