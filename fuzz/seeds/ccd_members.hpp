#pragma once
// A few archive members of the kinds the game data holds, for the .ccd and
// file-system seeds.
#include <vector>

#include "testing/ccd_writer.hpp"

namespace zvk_fuzz {

inline std::vector<zvk_testing::CcdMember> ccd_members() {
    std::vector<std::uint8_t> repeats;
    for (int i = 0; i < 300; ++i) repeats.push_back(static_cast<std::uint8_t>("hoop "[i % 5]));
    return {{"Stadium\\Seats.fpm", repeats},
            {"stadium\\tex\\wood.fsh", {1, 2, 3, 4, 5, 6, 7, 8}},
            {"readme.txt", {'h', 'i', '\n'}}};
}

}  // namespace zvk_fuzz
