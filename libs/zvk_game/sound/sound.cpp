/*
 * Turns the words of the two commands into sounds on a mixer and steps a Sink until they have
 * played. Both settle what is to be played before they open the Sink, so a wrong word or an
 * unknown event neither creates a file nor reaches for the device. The loops then advance in 20 ms
 * steps until no voice is left or, for music, a time limit has passed, and finish() completes the
 * output. Errors leave through usage() or fail(), which end the program.
 */
#include "zvk_game/sound/sound.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "zvk_audio/library.hpp"
#include "zvk_audio/music.hpp"
#include "zvk_game/program/fail.hpp"
#include "zvk_game/program/usage.hpp"
#include "zvk_game/sound/sink.hpp"

namespace zvk_game::sound {

namespace {

using zvk_audio::mixer::Bus;
using zvk_audio::mixer::Params;
using zvk_audio::mixer::Sound;

// "+" at most once in front, then digits only, up to 4294967295.
std::optional<std::uint32_t> number(std::string_view word) {
    // Only one plus is dropped: "+3" reads as 3, "++3" fails at the digit check and a lone "+" is
    // left empty.
    if (word.starts_with('+')) word.remove_prefix(1);
    if (word.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (const char c : word) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so `n` fits 32 bits before the next multiplication and 64 bits
        // cannot overflow however long the word is.
        if (n > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(n);
}

// The number, or the usage exit.
std::uint32_t number_or_usage(std::string_view word) {
    const auto n = number(word);
    if (!n) usage();
    return *n;
}

// The low 16 bits of the clock's sub-second nanoseconds, over 65536.
float clock_draw() {
    // The result stays below 1: the largest draw is 65535 / 65536.
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    if (since.count() < 0) return 0.0f;
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() % 1000000000;
    return static_cast<float>(nanos & 0xFFFF) / 65536.0f;
}

template <class T>
T or_fail(zvk_audio::Result<T> result) {
    if (!result) fail(result.error());
    return std::move(*result);
}

// The lock is a temporary that ends with the expression, so it is free again before the next step
// renders.
bool has_voice(Sink& sink) { return !sink.mixer().lock()->voices().empty(); }

}  // namespace

void sound(const Args& args, const zvk_assets::vfs::Vfs& vfs) {
    const auto library = or_fail(zvk_audio::library::Library::open(vfs));
    if (args.words.size() != 3) usage();
    const std::string& kind = args.words[0];
    std::vector<Sound> sounds;
    Bus bus = Bus::Effects;
    if (kind == "event") {
        const std::uint32_t id = number_or_usage(args.words[2]);
        if (auto s = or_fail(library.event(vfs, args.words[1], id, clock_draw()))) sounds.push_back(std::move(*s));
    } else if (kind == "bank") {
        const std::uint32_t index = number_or_usage(args.words[2]);
        if (auto s = or_fail(library.bank_sound(vfs, args.words[1], index))) sounds.push_back(std::move(*s));
    } else if (kind == "speech") {
        sounds = or_fail(library.speech(vfs, args.words[1], args.words[2]));
        bus = Bus::Speech;
    } else {
        usage();
    }
    // Events and bank slots that hold nothing leave the list empty rather than giving an error,
    // and are caught here.
    if (sounds.empty()) fail("that event plays no sound");
    for (const Sound& s : sounds) {
        const double seconds = s->rate == 0 ? 0.0 : static_cast<double>(s->frames()) / s->rate;
        fmt::print(stderr, "{} Hz, {} channels, {:.2f} s\n", s->rate, s->channels, seconds);
    }

    auto opened = Sink::open(args.out);
    if (!opened) fail(opened.error());
    Sink& sink = **opened;
    {
        // One lock covers the play and all the queue calls. Live, the device could otherwise
        // render in between and reach the first sound's end before the next one is queued behind
        // it.
        auto m = sink.mixer().lock();
        const auto voice = m->play(sounds.front(), Params{1.0f, 0.0f, 1.0f, bus, false});
        for (std::size_t i = 1; i < sounds.size(); ++i) m->queue(voice, sounds[i]);
    }
    while (has_voice(sink))
        if (auto stepped = sink.step(); !stepped) fail(stepped.error());
    if (auto finished = sink.finish(args); !finished) fail(finished.error());
}

void music(const Args& args, const zvk_assets::vfs::Vfs& vfs) {
    if (args.words.empty() || args.words.size() > 2) usage();
    const std::uint32_t event = args.words.size() == 2 ? number_or_usage(args.words[1]) : 0;
    // A limit whose file would not fit the WAV's 32-bit sizes is refused up
    // front rather than written with a wrapped header.
    const bool file = args.out.has_value();
    // Only a file needs a finite time; live, an infinite limit is simply not reached and the music
    // plays until its voice ends.
    if (auto finite = require_finite_time(args); file && !finite) usage(finite.error());
    // 24347 s × 44100 frames × 4 bytes is 4294810800, just under 2^32; one second more would pass
    // it.
    if (file && args.time > kMaxFileSeconds) usage();

    auto score = or_fail(zvk_audio::music::Score::load(vfs, args.words[0]));
    fmt::print(stderr, "{}: {} nodes, {} events\n", score.name, score.music.nodes.size(), score.music.events.size());
    zvk_audio::music::MusicPlayer player(std::move(score), Params{1.0f, 0.0f, 1.0f, Bus::Music, false});
    // A wrong event is told before the sound device is looked for.
    if (auto known = player.check_event(event); !known) fail(known.error());

    auto opened = Sink::open(args.out);
    if (!opened) fail(opened.error());
    Sink& sink = **opened;
    if (auto played = player.play_event(sink.mixer(), event); !played) fail(played.error());

    // Without a positive time, live music has no limit, but a file gets 60 s, since a score that
    // loops would not end by itself.
    std::optional<double> limit;
    if (args.time > 0.0) limit = args.time;
    else if (file) limit = 60.0;

    const auto start = std::chrono::steady_clock::now();
    while (player.voice()) {
        if (limit) {
            // A file renders faster than it would play, so its time is counted in frames, not by
            // the clock. The check comes before the step, so lengths round up to whole steps: 1 s
            // is exactly 50, 0.03 s becomes two.
            const double elapsed = file ? static_cast<double>(sink.frames()) / kFileRate
                                        : std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (elapsed >= *limit) break;
        }
        if (auto stepped = sink.step(); !stepped) fail(stepped.error());
        if (auto updated = player.update(sink.mixer()); !updated) fail(updated.error());
    }
    if (auto finished = sink.finish(args); !finished) fail(finished.error());
}

}  // namespace zvk_game::sound
