/*
 * Opens a movie that the front end asked for, starts its sound, and then answers by the time since
 * its start whether it is over and which picture is due. start_movie tries the HD folders and
 * falls back to the disc; both ways give an Opened, from which the Playing is built that the other
 * functions take. On each redraw the caller asks ending first and picture only while the movie
 * goes on. At the end it calls finish once, which lifts the hush that start_movie set.
 */
#include "zvk_game/live/movies.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "zvk_core/cast.hpp"
#include "zvk_core/rust_fmt.hpp"
#include "zvk_formats/schl.hpp"
#include "zvk_video/find.hpp"
#include "zvk_video/open.hpp"

namespace zvk_game::live {

namespace {

using SoundOrError = zvk_core::Result<zvk_audio::mixer::Sound, std::string>;

// What both openers give. The sound is either there or the reason why not, since a movie without
// sound still plays.
struct Opened {
    Source source;
    std::string description;
    double seconds = 0;
    SoundOrError sound;
};

// The first folder that has the name decides. If that file does not open, later folders are not
// tried; the empty result sends start_movie to the disc.
std::optional<Opened> open_hd(const MovieRequest& request, const MovieSetup& setup, std::ostream& err) {
    for (const std::filesystem::path& dir : setup.dirs) {
        const auto path = zvk_video::find(dir, request.name);
        if (!path) continue;
        auto movie = zvk_video::open(*path, setup.width, setup.height, setup.openh264);
        if (!movie) {
            err << fmt::format("{}: the disc's movie plays\n", movie.error());
            return std::nullopt;
        }
        // The sound starts out as an error, so that a silent movie has a text for start_movie to
        // print.
        Opened o{Source{std::in_place_index<0>, std::move(*movie)}, {}, 0, tl::unexpected(std::string("no sound"))};
        const zvk_video::HdMovie& hd = std::get<0>(o.source);
        o.description = fmt::format("{} through {} at {}x{}", path->string(), hd.decoder(), hd.width(), hd.height());
        // The longer of pictures and sound, for the printed line only; ending goes by the
        // pictures.
        o.seconds = std::max(hd.video_seconds(), hd.seconds());
        if (hd.sound()) o.sound = hd.sound();
        return o;
    }
    return std::nullopt;
}

std::optional<Opened> open_disc(const MovieRequest& request, const MovieSetup& setup, std::ostream& err) {
    // The vfs is asked with forward slashes: movies\cup.tgq is read as movies/cup.tgq. Error lines
    // keep the name as it was asked.
    std::string path = request.name;
    std::replace(path.begin(), path.end(), '\\', '/');
    auto bytes = setup.vfs.read(path);
    if (!bytes) {
        err << fmt::format("movie {}: {}\n", request.name, bytes.error().text());
        return std::nullopt;
    }
    auto movie = zvk_formats::tqi::Movie::parse(bytes->buffer, bytes->start, bytes->end);
    if (!movie) {
        err << fmt::format("movie {}: {}\n", request.name, movie.error().text());
        return std::nullopt;
    }
    // A sound that does not decode leaves its error here and the pictures still play; only a
    // failed read or parse gives up the movie.
    SoundOrError sound = tl::unexpected(std::string());
    if (auto pcm = zvk_formats::ovra_audio::decode_schl(movie->data))
        sound = std::make_shared<const zvk_formats::ovra_audio::Pcm>(std::move(*pcm));
    else
        sound = tl::unexpected(pcm.error().text());
    // Counted before the movie is moved into the result: 250 pictures / 25 = 10 s.
    const double seconds = static_cast<double>(movie->pictures.size()) / kDiscPicturesPerSecond;
    return Opened{Source{std::in_place_index<1>, DiscMovie{std::move(*movie), std::nullopt}}, path, seconds,
                  std::move(sound)};
}

}  // namespace

std::uint64_t disc_index(double seconds) {
    // 0.039 s * 25 = 0.975 is still picture 0, 0.04 s is picture 1. The saturating cast keeps a
    // huge or infinite time past the last picture, where a plain cast out of range would be
    // undefined.
    return zvk_core::saturating_cast<std::uint64_t>(std::floor(seconds * kDiscPicturesPerSecond));
}

std::optional<Playing> start_movie(const MovieRequest& request, const MovieSetup& setup, Clock::time_point now,
                                   std::ostream& err) {
    std::optional<Opened> opened = open_hd(request, setup, err);
    if (!opened) opened = open_disc(request, setup, err);
    if (!opened) return std::nullopt;

    // Hushed even when the movie turns out to have no sound, so the director is quiet for silent
    // movies too.
    if (setup.audio) setup.audio->hush(true);
    std::optional<zvk_audio::mixer::VoiceId> voice;
    if (!opened->sound) {
        err << fmt::format("movie {}: sound: {}\n", request.name, opened->sound.error());
    } else if (setup.audio) {
        auto mixer = setup.audio->mixer().lock();
        voice = mixer->play(*opened->sound, {1.0f, 0.0f, 1.0f, zvk_audio::mixer::Bus::Music});
    }
    err << fmt::format("playing {}: {} ({} s{})\n", request.name, opened->description,
                       zvk_core::fixed(opened->seconds, 1), request.skippable ? ", any key skips" : "");
    return Playing{voice, std::move(opened->source), request.name, now, request.skippable};
}

Ending ending(const Playing& playing, double seconds, bool& skip) {
    bool ended = false;
    if (const auto* disc = std::get_if<DiscMovie>(&playing.source)) {
        // With 3 pictures, 0.11 s gives index 2 and plays on; 0.12 s gives 3 and ends.
        ended = disc_index(seconds) >= disc->movie.pictures.size();
    } else {
        const zvk_video::HdMovie& hd = std::get<zvk_video::HdMovie>(playing.source);
        const double length = std::max(hd.video_seconds(), hd.last_time());
        // With the last picture at 3.0 s, a finished decoder ends the movie at about 3.042 s. One
        // that never finishes is cut off by the second test: 8 s of pictures end at 10 s.
        ended = (hd.finished() && seconds >= hd.last_time() + 1.0 / 24) || seconds >= length + kHdOverrun;
    }
    // A skip that arrives in the redraw the movie ends in still counts.
    if (playing.skippable && std::exchange(skip, false)) return Ending::Skipped;
    if (ended) return Ending::Ended;
    return Ending::Playing;
}

void finish(const Playing& playing, Ending how, audio::Audio* audio, std::ostream& err) {
    if (audio) {
        // The voice stops before the hush is lifted, so that the movie and the director are not
        // heard together.
        if (playing.voice) audio->mixer().lock()->stop(*playing.voice);
        audio->hush(false);
    }
    err << fmt::format("{} {}\n", playing.name, how == Ending::Skipped ? "skipped" : "ended");
}

std::optional<MoviePicture> picture(Playing& playing, double seconds, std::ostream& err) {
    if (auto* hd = std::get_if<zvk_video::HdMovie>(&playing.source)) {
        auto due = hd->picture(seconds);
        if (!due) return std::nullopt;
        return MoviePicture{std::move(due->bgra), hd->width(), hd->height(), true,
                            std::pair{hd->width(), hd->height()}};
    }
    DiscMovie& disc = std::get<DiscMovie>(playing.source);
    const std::uint64_t n = disc_index(seconds);
    if (disc.shown && *disc.shown == n) return std::nullopt;
    // Noted before decoding, so that a picture that fails is reported once and not at each redraw
    // while it is due. After a late redraw n may have jumped over pictures, which are then not
    // decoded.
    disc.shown = n;
    auto frame = disc.movie.frame_and_bits(n);
    if (!frame) {
        err << fmt::format("{} frame {}: {}\n", playing.name, n, frame.error().text());
        return std::nullopt;
    }
    const zvk_formats::tqi::Frame& f = frame->first;
    return MoviePicture{f.to_rgba(), static_cast<std::uint32_t>(f.width), static_cast<std::uint32_t>(f.height), false,
                        std::nullopt};
}

}  // namespace zvk_game::live
