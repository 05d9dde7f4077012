/*
 * Fills a folder with the synthetic game data by passing one Sink through the writers of every
 * area. write_all copies a ready folder when the environment names a cache that holds one, and
 * otherwise runs the writers; write_cache builds that cache and never reads from it. shared_folder
 * calls write_all once per process and hands out that one result.
 */
#include "testing/game_data/game_data.hpp"

#include <cstdlib>
#include <optional>
#include <system_error>

#include "testing/game_data/areas.hpp"
#include "testing/temp_dir.hpp"

namespace zvk_testing::game_data {
namespace fs = std::filesystem;

namespace {

// Nothing is checked between the writers; the sink's status, read last, stands for them all.
zvk_core::Result<void, std::string> write_fresh(const fs::path& root) {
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

zvk_core::Result<void, std::string> fail(const fs::path& file, const std::error_code& error) {
    return tl::unexpected(file.string() + ": " + error.message());
}

// The complete copy in the cache folder the environment names, if any.
std::optional<fs::path> cached_copy() {
    const char* folder = std::getenv(cache_variable);
    if (folder == nullptr || *folder == '\0') return std::nullopt;
    std::error_code error;
    fs::path data = fs::path(folder) / "data";
    if (!fs::is_directory(data, error)) return std::nullopt;
    return data;
}

}  // namespace

zvk_core::Result<void, std::string> write_all(const fs::path& root) {
    const auto copy = cached_copy();
    if (!copy) return write_fresh(root);
    std::error_code error;
    fs::create_directories(root, error);
    if (error) return fail(root, error);
    // Files already in the root under other names stay.
    fs::copy(*copy, root, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    if (error) return fail(root, error);
    return {};
}

zvk_core::Result<void, std::string> write_cache(const fs::path& folder) {
    const fs::path partial = folder / "data.partial";
    const fs::path data = folder / "data";
    std::error_code error;
    // An interrupted run may have left files here that would otherwise join the new copy.
    fs::remove_all(partial, error);
    if (error) return fail(partial, error);
    if (auto written = write_fresh(partial); !written) return written;
    // The old copy goes only now that the new one is whole, and it must go, as rename cannot
    // replace a folder that has files.
    fs::remove_all(data, error);
    if (error) return fail(data, error);
    fs::rename(partial, data, error);
    if (error) return fail(data, error);
    return {};
}

const zvk_core::Result<fs::path, std::string>& shared_folder() {
    // Declared before the result, so the folder exists when write_all runs.
    static const TempDir dir;
    static const zvk_core::Result<fs::path, std::string> folder =
        write_all(dir.path()).map([] { return dir.path(); });
    return folder;
}

}  // namespace zvk_testing::game_data
