#pragma once
// The two data-store values that the painter's owner reads each frame and
// hands on, through the paint, to the backdrop's flags.

#include <cstdint>

#include "zvk_vrell/frontend/front_end.hpp"
#include "zvk_vrell/vm.hpp"

namespace zvk_game::fe {

// Handed on to the backdrop's flags, which decide what the values select.
struct FlagStore {
    std::uint8_t match_type = 0;  // low byte of "MatchType", 0 when absent
    bool marked = false;          // the entry 0x8817337D is there with a non-zero low byte
    bool operator==(const FlagStore&) const = default;
};

inline constexpr std::uint32_t match_type_entry = 0x0131D63E;
inline constexpr std::uint32_t flag_mark_entry = 0x8817337D;

FlagStore flag_store(const zvk_vrell::frontend::FrontEnd& front, const zvk_vrell::vm::Vm& vm);

}  // namespace zvk_game::fe
