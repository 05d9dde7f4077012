/*
 * Encodes generated pictures and seeds them both bare and wrapped in the chunks of a movie.
 */
#include <string>

#include "fuzz/seeds/seeds.hpp"
#include "testing/tqi_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_tqi() {
    namespace w = zvk_testing::tqi;
    const auto picture = w::encode(w::test_planes(32, 32), {}).bytes;
    const auto escapes = w::encode(w::test_planes(32, 16, 3), {106, true, {}}).bytes;
    const auto flat = w::encode(w::flat_blocks(48, 32), {}).bytes;
    std::vector<Seed> out;
    // The first picture is 32 by 32 and the second 48 by 32, so the size changes between frames.
    out.push_back(seed("movie", w::movie({picture, flat})));
    out.push_back(seed("picture", picture));
    out.push_back(seed("escapes", escapes));
    out.push_back(seed("negative_matrix", w::encode(w::test_planes(16, 16, 1), {140, false, {}}).bytes));
    // The sound chunk follows the end chunk, leaving data past the marked end.
    out.push_back(seed("after_end", w::write_chunks({w::header_chunk(), w::picture_chunk(flat), w::end_chunk(),
                                                      w::sound_chunk()})));
    return out;
}

}  // namespace zvk_fuzz
