// Cutscene event names, one a line, on an audio director over an offline
// output and the synthetic game data: every name is played or passed over,
// nothing reads outside it, and every voice it starts has a finite gain.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

#include "testing/game_data/game_data.hpp"
#include "zvk_game/audio/audio.hpp"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// One game-data folder and one director for the process.
struct Place {
    std::filesystem::path dir;
    std::optional<zvk_assets::vfs::Vfs> vfs;
    std::optional<zvk_game::audio::Audio> audio;

    Place() {
        char name[] = "/tmp/zvk-fuzz-cues-XXXXXX";
        dir = mkdtemp(name);
        check(zvk_testing::game_data::write_all(dir).has_value());
        vfs.emplace(zvk_assets::vfs::Vfs::open(dir).value());
        audio.emplace(zvk_game::audio::Audio::with(*vfs, zvk_audio::output::Output::offline(44100)));
    }
};

Place& place() {
    static Place made;
    return made;
}

}  // namespace

// The place is made before the first input: writing the game data takes
// seconds, which would otherwise count towards that input's time-out.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    place();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zvk_game::audio::Audio& audio = *place().audio;
    constexpr std::string_view kTeams[] = {"Vask", "Carrow", "Dunwhis", "Pelgr", "England"};
    audio.cutscene_started("testcs", kTeams[size % std::size(kTeams)], nullptr);
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        audio.cutscene_event(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    // The voices end here, so that inputs do not pile them up.
    auto m = audio.mixer().lock();
    std::vector<zvk_audio::mixer::VoiceId> ids;
    for (const auto& v : m->voices()) {
        check(std::isfinite(v.params.gain));
        ids.push_back(v.id);
    }
    for (const auto id : ids) m->stop(id);
    return 0;
}
