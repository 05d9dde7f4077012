/*
 * Writes front-end files into a temporary directory and makes each readable one a seed, its list
 * index as one byte before the contents.
 */
#include <string>

#include "fuzz/fe_session.hpp"
#include "fuzz/seeds/seeds.hpp"
#include "testing/game_data/areas.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_core/files.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_fe_session() {
    zvk_testing::TempDir dir;
    zvk_testing::game_data::Sink sink(dir.path());
    zvk_testing::game_data::write_frontend(sink);
    std::vector<Seed> out;
    for (std::size_t i = 0; i < fe_session::kFiles.size(); ++i) {
        const std::string_view file = fe_session::kFiles[i];
        auto bytes = zvk_core::read_file(dir.path() / file);
        if (!bytes) continue;
        std::vector<std::uint8_t> input = {static_cast<std::uint8_t>(i)};
        input.insert(input.end(), bytes->begin(), bytes->end());
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
        out.push_back(seed(std::string(file.substr(file.rfind('/') + 1)), input));
    }
    return out;
}

}  // namespace zvk_fuzz
