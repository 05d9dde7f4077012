#pragma once
// The movies that the front end asks for, played full-window in place of
// everything else: the packs' HD replacement when a folder has one, else
// the disc's old movie at 25 pictures a second, each with its own sound on
// the mixer while the audio director is hushed.
//
// Main thread only; the mixer is locked just to start and to stop the
// movie's voice.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "zvk_assets/vfs.hpp"
#include "zvk_audio/mixer.hpp"
#include "zvk_formats/tqi.hpp"
#include "zvk_game/audio/audio.hpp"
#include "zvk_game/live/frame_events.hpp"
#include "zvk_game/play/clock.hpp"
#include "zvk_video/hd_movie.hpp"

namespace zvk_game::live {

using play::Clock;

inline constexpr double kDiscPicturesPerSecond = 25;
// However its decoder behaves, an HD movie ends this long after its
// picture track's length (or its last picture, when later or the file
// gives no length). Never the sound's, which a silent movie lacks.
inline constexpr double kHdOverrun = 2;

struct DiscMovie {
    zvk_formats::tqi::Movie movie;
    std::optional<std::size_t> shown;  // the last picture handed out
};

using Source = std::variant<zvk_video::HdMovie, DiscMovie>;

struct Playing {
    std::optional<zvk_audio::mixer::VoiceId> voice;
    Source source;
    std::string name;
    Clock::time_point started;
    bool skippable = false;
};

struct MovieSetup {
    const zvk_assets::vfs::Vfs& vfs;
    std::span<const std::filesystem::path> dirs;  // HD folders, searched in order
    std::uint32_t width = 0;                      // the picture's target size
    std::uint32_t height = 0;
    bool openh264 = false;
    audio::Audio* audio = nullptr;  // none: the movie plays silent
};

// Opens and starts the movie, printing "playing {name}: ..."; none, with
// "movie {name}: {error}", when neither an HD folder nor the disc has it.
std::optional<Playing> start_movie(const MovieRequest& request, const MovieSetup& setup, Clock::time_point now,
                                   std::ostream& err);

enum class Ending { Playing, Ended, Skipped };

// At `seconds` since the start: the disc's pictures are all shown, the HD
// decoder has delivered its last picture and 1/24 s more went by (or the
// movie's length plus kHdOverrun did), or a skip of a skippable movie was
// asked (`skip` is cleared then; left alone for a movie that is not). A
// skip counts even in the redraw the movie ends in.
Ending ending(const Playing& playing, double seconds, bool& skip);

// Stops the movie's voice, lifts the hush and prints "{name} ended" or
// "{name} skipped".
void finish(const Playing& playing, Ending how, audio::Audio* audio, std::ostream& err);

struct MoviePicture {
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool bgra = false;  // HD pictures; disc pictures are RGBA
    // The HD movie's own size; none for disc movies.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> movie_size;
};

// The picture newly due at `seconds`, if any: a disc picture that does not
// decode prints "{name} frame {n}: {error}" and the last one stays.
std::optional<MoviePicture> picture(Playing& playing, double seconds, std::ostream& err);

// The disc picture shown at `seconds`: 0 before the start, saturating.
std::uint64_t disc_index(double seconds);

}  // namespace zvk_game::live
