/*
 * Finds a score's two files, decodes its segments on demand, and walks its node graph to feed one
 * mixer voice at a time. `next_` is the node still to be turned into a sound, so it runs ahead of
 * what is playing and queued; `advance` consumes it and sets the one after. Starting, updating and
 * posting an event all take a sound from there and then lock the mixer to play or queue it. After
 * a start, `update` has to be called regularly, or the voice runs dry.
 */
#include "zvk_audio/music.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "zvk_audio/library.hpp"
#include "zvk_core/text.hpp"

namespace zvk_audio::music {

namespace {

using zvk_core::fail;

struct ScoreFiles {
    const char* key;
    const char* mpf;
    const char* mus;
};

// Paths use the key as spelled here, whatever case the caller typed: "kh" gives
// Audio/Music/KH/ZVK_KH.mpf, while the data file sits one level up, at Audio/Music/zvkkh.mus.
constexpr std::array<ScoreFiles, 5> kScores{{
    {"FE", "fe.mpf", "zvkfe.mus"},
    {"BR", "ZVK_BR.mpf", "zvkbr.mus"},
    {"Intl", "ZVKINT.mpf", "ZVKINT.mus"},
    {"KH", "ZVK_KH.mpf", "zvkkh.mus"},
    {"chal", "CHAL.mpf", "chal.mus"},
}};

// The first branch whose code's high byte is 127, else the first branch.
const zvk_formats::mpf::Branch* choose(const zvk_formats::mpf::Node& node) {
    if (node.branches.empty()) return nullptr;
    // Codes 0x0500, 0x7F00, 0x0300 choose the second branch; 0x0500, 0x0300 the first.
    for (const auto& b : node.branches)
        if ((b.code >> 8) == 0x7F) return &b;
    return &node.branches.front();
}

// Takes the guard, so the caller already holds the lock. An unknown id also gives false, so check
// `is_playing` as well.
bool has_queue(SharedMixer::Guard& m, mixer::VoiceId id) {
    for (const auto& v : m->voices())
        if (v.id == id) return !v.queue.empty();
    return false;
}

}  // namespace

Result<Score> Score::load(const zvk_assets::vfs::Vfs& vfs, std::string_view key) {
    const auto entry = std::find_if(kScores.begin(), kScores.end(),
                                    [&](const ScoreFiles& s) { return zvk_core::eq_ignore_ascii_case(s.key, key); });
    if (entry == kScores.end()) return fail(Error::not_found(fmt::format("score {}", key)));
    const std::string mpf_path = fmt::format("Audio/Music/{}/{}", entry->key, entry->mpf);
    auto mpf_bytes = vfs.read(mpf_path);
    if (!mpf_bytes) return fail(Error::from_vfs(std::move(mpf_bytes.error())));
    auto music = zvk_formats::mpf::MusicFile::parse(mpf_bytes->view());
    if (!music) return fail(Error::from_format(mpf_path, std::move(music.error())));
    Score score;
    score.name = entry->key;
    score.music = std::move(*music);
    score.data_path = fmt::format("Audio/Music/{}", entry->mus);
    auto data = vfs.read(score.data_path);
    if (!data) return fail(Error::from_vfs(std::move(data.error())));
    score.data = std::move(*data);
    return score;
}

Result<Sound> Score::segment(std::uint16_t n) {
    if (const auto it = segments.find(n); it != segments.end()) return it->second;
    const zvk_formats::mpf::Sample* sample = nullptr;
    // With tracks of 3 and 4 samples, segment 5 leaves 5 - 3 = 2 after the first track and so is
    // index 1 of the second.
    std::size_t left = n;
    for (const auto& track : music.tracks) {
        if (left >= 1 && left <= track.size()) {
            sample = &track[left - 1];
            break;
        }
        left -= std::min(left, track.size());
    }
    if (n == 0 || !sample) return fail(Error::not_found(fmt::format("segment {} of score {}", n, name)));
    auto sound = library::stream_at(data.view(), sample->offset,
                                    fmt::format("{} at {:#x}", data_path, sample->offset));
    if (!sound) return fail(std::move(sound.error()));
    // Reached on success alone, so a segment that failed to decode is tried again when next asked
    // for.
    segments[n] = *sound;
    return *sound;
}

Result<std::optional<Sound>> MusicPlayer::advance() {
    if (!next_) return std::optional<Sound>{};
    const auto& nodes = score_.music.nodes;
    std::size_t i = *next_;
    // A cycle of routing nodes gives up after one visit of each and one more.
    for (std::size_t step = 0; step <= nodes.size(); ++step) {
        if (i >= nodes.size()) break;
        const auto& node = nodes[i];
        const auto* branch = choose(node);
        const bool leads_on = branch && valid_node(branch->target);
        // 0 and 65535 mark a node that plays nothing itself and just leads on to its branch.
        if (node.segment >= 1 && node.segment <= 65534) {
            // Set before decoding, so after a failure the next call goes on with the following
            // node instead of repeating this one.
            next_ = leads_on ? std::optional<std::uint16_t>(branch->target) : std::nullopt;
            auto sound = score_.segment(node.segment);
            if (!sound) return fail(std::move(sound.error()));
            return std::optional<Sound>{std::move(*sound)};
        }
        if (!leads_on) break;
        i = branch->target;
    }
    next_.reset();
    return std::optional<Sound>{};
}

void MusicPlayer::stop(SharedMixer& mixer) {
    if (voice_) {
        auto m = mixer.lock();
        m->stop(*voice_);
    }
    voice_.reset();
    next_.reset();
}

Result<void> MusicPlayer::start(SharedMixer& mixer, std::uint16_t node) {
    // Comes first because `stop` also clears `next_`.
    stop(mixer);
    next_ = node;
    auto sound = advance();
    if (!sound) return fail(std::move(sound.error()));
    if (*sound) {
        auto m = mixer.lock();
        voice_ = m->play(std::move(**sound), params_);
    }
    // Queues the second segment at once: in a chain 0, 1, 2, starting at 0 plays node 0, queues
    // node 1 and leaves `next_` at 2.
    return update(mixer);
}

void MusicPlayer::queue_or_restart(SharedMixer& mixer, Sound sound, bool replace) {
    auto m = mixer.lock();
    if (voice_ && m->is_playing(*voice_)) {
        if (replace) m->clear_queue(*voice_);
        // Passes a copy, so the sound is still there for a new voice if the queue refuses it.
        if (m->queue(*voice_, sound)) return;
    }
    voice_ = m->play(std::move(sound), params_);
}

Result<void> MusicPlayer::update(SharedMixer& mixer) {
    if (!voice_) return {};
    bool alive = false;
    bool queued = false;
    {
        auto m = mixer.lock();
        alive = m->is_playing(*voice_);
        queued = alive && has_queue(m, *voice_);
    }
    // One waiting segment is enough; advancing further would move `next_` on and make the queue
    // grow with each frame.
    if (queued) return {};
    if (!alive) {
        // Ended: because nothing followed it, or because no update came for
        // longer than it had queued (a stalled frame loop). Only the first
        // leaves the player idle.
        voice_.reset();
        if (!next_) return {};
        auto sound = advance();
        if (!sound) return fail(std::move(sound.error()));
        if (!*sound) return {};
        auto m = mixer.lock();
        voice_ = m->play(std::move(**sound), params_);
    }
    // Runs without the lock, since it may decode. The voice can end meanwhile, which
    // `queue_or_restart` handles by starting a new one.
    auto sound = advance();
    if (!sound) return fail(std::move(sound.error()));
    if (*sound) queue_or_restart(mixer, std::move(**sound), false);
    return {};
}

// The outer optional is empty when the event is to be ignored, the inner one when it has items but
// no jump.
std::optional<std::optional<MusicPlayer::Jump>> MusicPlayer::jump_of(std::uint32_t event) const {
    const auto& events = score_.music.events;
    if (event >= events.size() || events[event].items.empty()) return std::nullopt;
    const auto& items = events[event].items;
    // A matching item anywhere in the event makes the jump immediate, before or after the jump
    // item itself.
    const bool immediate =
        std::any_of(items.begin(), items.end(), [](const auto& item) { return item[14] != 0xFF && item[15] == 1; });
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if ((*it)[14] == 0xFF)
            return std::optional<Jump>{Jump{static_cast<std::uint16_t>((*it)[12] | ((*it)[13] << 8)), immediate}};
    // Built in place: g++ 12 -O3 warns (falsely) on a nested empty optional copied out.
    std::optional<std::optional<Jump>> no_jump(std::in_place);
    return no_jump;
}

Result<void> MusicPlayer::post(SharedMixer& mixer, std::uint32_t event) {
    const auto jump = jump_of(event);
    if (!jump) return {};
    if (!*jump || !valid_node((*jump)->target)) {
        stop(mixer);
        return {};
    }
    const Jump j = **jump;
    if (j.immediate || !voice_) return start(mixer, j.target);

    // The jump waits for the playing segment to end. The target's segment is
    // found first, so that emptying the queue and queuing it happen under one
    // lock and a voice that ends meanwhile cannot lose the jump.
    next_ = j.target;
    auto sound = advance();
    // Without a sound to put in its place, the old path's queued segment must still go, or it
    // would play after the jump.
    if (!sound || !*sound) {
        auto m = mixer.lock();
        if (voice_) m->clear_queue(*voice_);
    }
    if (!sound) return fail(std::move(sound.error()));
    if (*sound) queue_or_restart(mixer, std::move(**sound), true);
    // Does nothing while the target waits in the queue; if a new voice had to be started, this
    // queues the segment after it.
    return update(mixer);
}

Result<void> MusicPlayer::check_event(std::uint32_t event) const {
    const auto jump = jump_of(event);
    if (jump && *jump && valid_node((*jump)->target)) return {};
    return fail(Error::not_found(fmt::format("event {} of {}", event, score_.name)));
}

Result<void> MusicPlayer::play_event(SharedMixer& mixer, std::uint32_t event) {
    if (auto ok = check_event(event); !ok) return ok;
    // Both optionals are known to be filled here, because `check_event` has passed.
    return start(mixer, (*jump_of(event))->target);
}

}  // namespace zvk_audio::music
