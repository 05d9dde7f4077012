#include "testing/game_data/game_data.hpp"

#include "testing/game_data/areas.hpp"
#include "testing/temp_dir.hpp"

namespace zvk_testing::game_data {

zvk_core::Result<void, std::string> write_all(const std::filesystem::path& root) {
    Sink sink(root);
    write_stadium(sink);
    write_arena(sink);
    write_movies(sink);
    write_viewer(sink);
    write_audio(sink);
    write_match(sink);
    write_team_descriptions(sink);
    write_effects(sink);
    write_hud(sink);
    write_challenge(sink);
    write_cutscenes(sink);
    write_frontend(sink);
    write_fe_packs(sink);
    write_fe_scenery(sink);
    write_fe_models(sink);
    write_live_game(sink);
    return sink.status();
}

const zvk_core::Result<std::filesystem::path, std::string>& shared_folder() {
    static const TempDir dir;
    static const zvk_core::Result<std::filesystem::path, std::string> folder =
        write_all(dir.path()).map([] { return dir.path(); });
    return folder;
}

}  // namespace zvk_testing::game_data
