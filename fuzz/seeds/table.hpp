/*
 * Pairs a fuzz target's name with the function that builds its seeds.
 */
#pragma once
#include <string_view>
#include <vector>

#include "fuzz/seeds/seeds.hpp"

namespace zvk_fuzz {

struct Target {
    std::string_view name;
    std::vector<Seed> (*seeds)();
};

const std::vector<Target>& targets();

}  // namespace zvk_fuzz
