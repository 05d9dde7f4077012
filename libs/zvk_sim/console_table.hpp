#pragma once
// The fixed table of the old game's console variables (681 rows). A row's
// position is its index, the key every reader uses. The table is generated
// by tools/gen_console_table.py.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace zvk_sim::console {

// The type of one argument; `Word` is that of every argument of a row that
// declares no types.
enum class Ty : std::uint8_t { Int, Float, Bool, Word, Str, Enum };

// Shared: one value for both teams; Team: one per team; Ignored: accepted
// and discarded.
enum class Scope : std::uint8_t { Shared, Team, Ignored };

struct Def {
    std::string_view name;  // as the old game spells it; "?" parts are wildcards
    std::span<const Ty> types;
    Scope scope = Scope::Shared;
    bool logged = false;  // every run is logged; such rows have no default
    std::array<double, 2> defaults{};
};

std::span<const Def> table();

// The variant name of a type ("Int", "Bool", ...).
std::string_view ty_name(Ty ty);

}  // namespace zvk_sim::console
