/*
 * Builds three binary glTF files: the helper's sample, one with a strided and a sparse accessor,
 * and a bare container.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/glb_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_glb() {
    namespace tg = zvk_testing::glb;
    std::vector<Seed> out;
    out.push_back(seed("sample", tg::sample_model().finish()));
    tg::Writer strided;
    strided.accessor({1, 2, 3, 4, 5, 6}, "VEC2", 5122, true, 8);
    strided.sparse(3, {}, {1}, {7, 8, 9}, "VEC3");
    out.push_back(seed("strided_sparse", strided.finish()));
    // BIN comes before JSON here, and its 5 bytes are not a multiple of 4.
    out.push_back(seed("chunks", tg::container({{"BIN", {1, 2, 3, 4, 5}, {}}, {"JSON", tg::padded("{}"), {}}})));
    return out;
}

}  // namespace zvk_fuzz
