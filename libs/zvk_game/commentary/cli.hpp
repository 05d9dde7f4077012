#pragma once
// The `commentary` command: a match without a window, printed as the
// timed script of what the commentary would say.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zvk_assets/vfs.hpp"
#include "zvk_audio/library.hpp"
#include "zvk_game/commentary/commentary.hpp"
#include "zvk_game/program/args.hpp"

namespace zvk_game::commentary {

inline constexpr double kTick = 1.0 / 24.0;

// The printed script: every line with its start time, its event and clips
// and its spoken length; a new line waits until the last one is over
// unless cues force it.
class Script {
public:
    Script(Commentary& commentary, const zvk_audio::library::Library& library, const zvk_assets::vfs::Vfs& vfs)
        : commentary_(&commentary), library_(&library), vfs_(&vfs) {}

    void step(const std::vector<Line>& lines, double t);
    // What has been printed since the last call.
    std::string take() { return std::exchange(out_, {}); }
    void print(std::string text) { out_ += text; }

private:
    Commentary* commentary_;
    const zvk_audio::library::Library* library_;
    const zvk_assets::vfs::Vfs* vfs_;
    double busy_until_ = 0.0;
    std::string out_;
};

struct Run {
    std::string intro;  // the intro cutscene's name
    std::array<std::string, 2> teams;
    double limit = 120.0;
};

// The intro, a minute before the match, the match up to `limit` seconds
// (`advance` steps it one tick), the score, the ending cues and half a
// minute of what is left to say. `flush` gets the printed text as it grows.
void run(const Run& run, Commentary& commentary, Script& script, zvk_sim::world::Match& match,
         const std::function<void(zvk_sim::world::Match&)>& advance, const std::function<void(std::string)>& flush);

void cli(const Args& args, const zvk_assets::vfs::Vfs& vfs);

}  // namespace zvk_game::commentary
