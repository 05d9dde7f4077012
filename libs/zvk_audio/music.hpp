#pragma once
// Interactive music: a score (a Wayloom graph of nodes over the segments of
// its `.mus` data) and the player that keeps the next segment queued behind
// the playing one on a single mixer voice, so that segments follow without a
// gap, and that applies the events posted to it.
//
// Threads: a score and its player belong to one owner thread. Only the
// mixer is shared; the player takes the mixer lock for single calls (look
// up its voice, start it, queue, clear the queue, stop it), never while it
// advances through the graph or decodes a segment.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "zvk_assets/vfs.hpp"
#include "zvk_audio/error.hpp"
#include "zvk_audio/mixer.hpp"
#include "zvk_audio/shared_mixer.hpp"
#include "zvk_formats/mpf.hpp"

namespace zvk_audio::music {

using mixer::Sound;

struct Score {
    std::string name;  // the table's key as the table spells it
    zvk_formats::mpf::MusicFile music;
    std::string data_path;
    zvk_assets::vfs::Bytes data;
    std::map<std::uint16_t, Sound> segments;  // decoded so far

    // `key` is one of FE, BR, Intl, KH, chal in any letter case.
    static Result<Score> load(const zvk_assets::vfs::Vfs& vfs, std::string_view key);
    // Segment `n`, counting from 1 through every track's samples in order.
    Result<Sound> segment(std::uint16_t n);
};

class MusicPlayer {
public:
    // Idle: no voice and no next node.
    MusicPlayer(Score score, mixer::Params params) : score_(std::move(score)), params_(params) {}

    Result<void> start(SharedMixer& mixer, std::uint16_t node);
    void stop(SharedMixer& mixer);
    // Begins playing at the event's jump target; an event without one fails.
    Result<void> play_event(SharedMixer& mixer, std::uint32_t event);
    // The failure `play_event` would give for want of a jump target, found
    // without a mixer, so that a command can check its words first.
    Result<void> check_event(std::uint32_t event) const;
    // Steers the music as the event says; events out of range do nothing.
    Result<void> post(SharedMixer& mixer, std::uint32_t event);
    // Once per frame: keeps one segment queued behind the playing one.
    Result<void> update(SharedMixer& mixer);
    // The next segment to play, following branches from `next`.
    Result<std::optional<Sound>> advance();

    std::optional<mixer::VoiceId> voice() const { return voice_; }
    std::optional<std::uint16_t> next() const { return next_; }
    const Score& score() const { return score_; }
    const mixer::Params& params() const { return params_; }
    void set_params(const mixer::Params& params) { params_ = params; }

private:
    struct Jump {
        std::uint16_t target = 0;
        bool immediate = false;
    };
    // The event's last jump item, if the event is in range and has items.
    std::optional<std::optional<Jump>> jump_of(std::uint32_t event) const;
    bool valid_node(std::uint32_t node) const { return node != 0xFFFF && node < score_.music.nodes.size(); }
    // Plays `sound` on the voice when it still exists (queued behind what
    // plays, after emptying its queue when `replace`), else on a new voice.
    void queue_or_restart(SharedMixer& mixer, Sound sound, bool replace);

    std::optional<mixer::VoiceId> voice_;
    std::optional<std::uint16_t> next_;
    Score score_;
    mixer::Params params_;
};

}  // namespace zvk_audio::music
