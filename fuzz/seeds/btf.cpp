/*
 * Builds two trigger file seeds, one with two lists and some data bytes and one with nothing in
 * it. The filled one has its optional names both present and absent.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/btf_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_btf() {
    namespace w = zvk_testing::btf;
    w::Btf file;
    file.lists = {{std::string("dive"), {w::Trigger{}, w::Trigger{7, "kick", std::string("foot"), {0.5f, 1.0f}}}},
                  {std::nullopt, {w::Trigger{2, "land", std::nullopt, {0.25f}}}}};
    file.data = {1, 2, 3, 4};
    std::vector<Seed> out;
    out.push_back(seed("two_lists", w::write(file)));
    out.push_back(seed("empty", w::write({})));
    return out;
}

}  // namespace zvk_fuzz
