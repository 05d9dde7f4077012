/*
 * Writes the shared members as an archive, then again with a path holding ".." and an upper-case
 * one with a backslash.
 */
#include "fuzz/seeds/ccd_members.hpp"
#include "fuzz/seeds/seeds.hpp"
#include "testing/ccd_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_vfs() {
    auto members = ccd_members();
    members.push_back({"Stadium/../up.txt", {'x'}});
    members.push_back({"STADIUM\\SEATS.FPM", {'y'}});
    std::vector<Seed> out;
    out.push_back(seed("archive", zvk_testing::write_ccd(ccd_members())));
    out.push_back(seed("odd_names", zvk_testing::write_ccd(members)));
    return out;
}

}  // namespace zvk_fuzz
