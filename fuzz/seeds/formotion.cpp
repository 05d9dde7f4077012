/*
 * Makes two database texts with the test writer, one from its sample and one from a database
 * without content.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/formotion_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_formotion() {
    std::vector<Seed> out;
    out.push_back(seed_text("sample", zvk_testing::write_formotion_db(zvk_testing::sample_formotion_db())));
    out.push_back(seed_text("empty", zvk_testing::write_formotion_db({})));
    return out;
}

}  // namespace zvk_fuzz
