// Effect texture groups: one .gro text into the group table.
#include "fuzz/input.hpp"
#include "zvk_game/fx/material.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zvk_game::fx::GroupTable table;
    zvk_game::fx::add_groups(table, {data, size});
    return 0;
}
