/*
 * Writes three save files: one with the first of four slots filled, one with damaged_checksum set,
 * and one whose sizes disagree.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/save_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_save_file() {
    namespace ts = zvk_testing::save;
    std::vector<Seed> out;
    out.push_back(seed("four", ts::write({.slots = {{true, 12, 2, 1, 1, 0, 0, 0}, {}, {}, {}}, .last_used = 0})));
    out.push_back(seed("damaged", ts::write({.damaged_checksum = true})));
    // The declared size is four below 2147483648, so adding four to it in signed 32-bit arithmetic
    // overflows, while the length is just 64.
    out.push_back(seed("wrapping", ts::write({.slots = std::vector<ts::Slot>(2), .declared_size = 0x7FFFFFFCu,
                                              .length = 64u})));
    return out;
}

}  // namespace zvk_fuzz
