/*
 * Makes three binding files: the default table, a copy with one entry changed, and that copy cut
 * short.
 */
#include <vector>

#include "fuzz/seeds/seeds.hpp"
#include "testing/key_bindings_writer.hpp"
#include "zvk_vrell/keys.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_key_bindings() {
    const auto& table = zvk_vrell::keys::default_table;
    std::vector<std::uint32_t> rebound(table.begin(), table.end());
    // The shift binds before the or, so 76 lands in the upper half and 12 in the lower.
    rebound[8] = 76u << 16 | 12;
    std::vector<std::uint8_t> partial = zvk_testing::key_bindings_file(rebound);
    partial.resize(10);
    std::vector<Seed> out;
    out.push_back(seed("default", zvk_testing::key_bindings_file(table)));
    out.push_back(seed("rebound", zvk_testing::key_bindings_file(rebound)));
    out.push_back(seed("partial", partial));
    return out;
}

}  // namespace zvk_fuzz
