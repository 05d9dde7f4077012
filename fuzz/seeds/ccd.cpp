/*
 * Writes three archive seeds: the shared members in the writer's default form, no members at all,
 * and the same members with 0x90 passed along.
 */
#include "fuzz/seeds/ccd_members.hpp"
#include "fuzz/seeds/seeds.hpp"
#include "testing/ccd_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_ccd() {
    std::vector<Seed> out;
    out.push_back(seed("three", zvk_testing::write_ccd(ccd_members())));
    out.push_back(seed("empty", zvk_testing::write_ccd({})));
    out.push_back(seed("stored", zvk_testing::write_ccd(ccd_members(), 0x90)));
    return out;
}

}  // namespace zvk_fuzz
