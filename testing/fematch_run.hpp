#pragma once
// A front-end match run on the synthetic game data's front end, with the
// data-store values and load sets a test chooses, stepped frame by frame.
// Each frame records what the run wrote into the data store, the requests
// it left for the screen manager, the cutscene queue and the lines it
// printed. The manager does not run during the match, so the match screen
// stays the current one.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/temp_dir.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_frontend/session/flow.hpp"
#include "zvk_game/fematch/run.hpp"

namespace zvk_testing::fematch {

// The data-store values the run writes, watched in every frame.
inline constexpr std::uint32_t kScoreKey = 0x51E4112A;

struct Frame {
    std::uint64_t number = 0;
    bool stepped = false;
    std::vector<std::pair<std::string, std::uint32_t>> writes;  // by name, "score" for the score key
    std::vector<zvk_vrell::frontend::Request> requests;
    std::vector<zvk_game::fematch::CsRequest> queue;
    std::string printed;
};

class Harness {
public:
    // The game data of `data` (as `game_data::write_all` wrote it) with
    // `files` (path, text) laid over it, and its front end started, its
    // first screen up. Nothing when a part fails.
    static std::unique_ptr<Harness> create(const std::filesystem::path& data,
                                           const std::vector<std::pair<std::string, std::string>>& files = {});

    // False when script memory has no room for a new entry.
    [[nodiscard]] bool set(std::string_view name, std::uint32_t value);
    [[nodiscard]] bool set_key(std::uint32_t key, std::uint32_t value);
    [[nodiscard]] bool cards(std::span<const std::uint16_t> words);
    // A load set of these (package, folder) pairs; the value to store.
    std::uint32_t load_set(std::vector<std::pair<std::string, std::string>> entries);

    // Front-end frames before the match, pad 0's menu words as `words` says
    // in each (bit k: word k down; 1 << 4 accept), quietly; the node then.
    std::string walk(std::span<const std::uint16_t> words);

    // Starts the run; what it printed.
    std::string start(std::uint32_t seed);
    // One frame with the view (c, s).
    const Frame& step(const zvk_game::fematch::View& view = {1, 0});
    // Frames until `done` holds after one, at most `most`; the last frame.
    template <class Done>
    const Frame* step_until(Done done, std::uint64_t most) {
        for (std::uint64_t i = 0; i < most; ++i)
            if (const Frame& f = step(); done(f)) return &f;
        return nullptr;
    }

    std::string all_printed() const;

    std::optional<zvk_assets::vfs::Vfs> vfs;
    std::unique_ptr<zvk_frontend::session::Flow> flow;
    std::optional<zvk_game::fematch::MatchRun> run;
    std::vector<Frame> frames;
    std::uint64_t frame = 0;

private:
    TempDir dir_;
    std::uint32_t next_slot_ = 1000;
    std::vector<std::pair<std::string, std::uint32_t>> watched_;  // last values
};

}  // namespace zvk_testing::fematch
