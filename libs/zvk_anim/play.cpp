/*
 * Moves the clips queued on the layers' channels through time. `play` appends an entry and starts
 * it if its channel was empty; `step` cuts the elapsed time at triggers and clip ends, then loops,
 * holds or replaces the entries that end; `playing` lists the front entries with a decoded clip.
 * Only the front entry advances and has its triggers installed, so `end_triggers` must run before
 * it leaves and `start_triggers` after the next arrives. An ending morph clip sets `morph_reset`,
 * `step` fades by it and `play` may cancel it.
 */
#include "zvk_anim/play.hpp"

#include <algorithm>
#include <limits>

#include "zvk_core/text.hpp"

namespace zvk_anim::play {

namespace {


// The sign of the speed decides the end, and `play` has already negated it for kReverse: frames
// 0-30 reversed at speed 1 run from 30 to 0.
float end_frame(const Entry& e) { return static_cast<float>(e.speed < 0 ? e.first : e.last); }
float start_frame(const Entry& e) { return static_cast<float>((e.flags & kReverse) ? e.last : e.first); }

bool has_morphs(const Entry& e) { return e.clip && e.clip->clip && !e.clip->clip->morph_tracks.empty(); }

// A channel whose playing entry still advances towards its end this step.
bool running(const Channel& ch) {
    return !ch.entries.empty() && (ch.entries.front().flags & (kFinished | kParked)) == 0;
}

void zero_group(pose::Pose* pose, std::uint16_t group) {
    if (!pose || group >= pose->morphs.size()) return;
    for (float& w : pose->morphs[group]) {
        if (w != 0) w = 0;
    }
}

// The entry comes to the front of its queue and starts playing.
void begin(Channel& ch) {
    Entry& e = ch.entries.front();
    e.flags &= ~kEndsNow;
    ch.time = start_frame(e);
}

}  // namespace

// The queue must not be empty. Frame 0 to 30 at speed 1 and 30 fps gives 1 s. At speed 0, a clip
// short of its last frame gives infinity; on that frame 0 / 0 is NaN, which fails the comparison
// and gives 0.
float end_time(const Channel& ch) {
    const Entry& e = ch.entries.front();
    const float d = (end_frame(e) - ch.time) / (e.speed * e.fps);
    return d >= 0 ? d : 0;
}

// The clip-part bits are ignored, so the id of an Ended report finds its channel too. Adding
// layers or channels can invalidate the pointer.
Channel* State::channel(std::uint32_t handle) {
    const std::size_t l = layer_of(handle);
    const std::size_t c = channel_of(handle);
    if (l >= layers.size() || c >= layers[l].channels.size()) return nullptr;
    return &layers[l].channels[c];
}

const Channel* State::channel(std::uint32_t handle) const { return const_cast<State*>(this)->channel(handle); }

std::size_t State::position(std::size_t layer) const {
    const auto it = std::find(order.begin(), order.end(), layer);
    return static_cast<std::size_t>(it - order.begin());
}

std::size_t State::add_layer() {
    const std::size_t n = layers.size();
    Layer layer;
    layer.channels.push_back({{}, handle_of(n, 0), 0});
    layers.push_back(std::move(layer));
    order.push_back(n);
    return n;
}

void State::play(std::uint32_t handle, std::uint32_t flags, std::int32_t first, std::int32_t last, float fps,
                 std::uint32_t clip_id, bool notify, float speed, std::uint32_t owner,
                 std::shared_ptr<const ClipData> clip, pose::Pose* pose) {
    Channel* ch = channel(handle);
    if (!ch) return;
    if (flags & kReverse) speed = -speed;
    // Taken before the push: an entry that joins others gets its start time and triggers only when
    // `step` brings it to the front.
    const bool at_once = ch->entries.empty();
    Entry e;
    e.notify = notify;
    e.owner = owner;
    e.clip = std::move(clip);
    // Drops the top four bits, kParked to kEndPending. kEndsNow lies below them and is cleared by
    // `begin`.
    e.flags = flags & 0x0FFFFFFF;
    e.speed = speed;
    e.first = first;
    e.last = last;
    e.fps = fps;
    e.clip_id = clip_id;
    const bool morphs = has_morphs(e);
    ch->entries.push_back(std::move(e));
    if (at_once) {
        begin(*ch);
        start_triggers(ch->handle);
    }
    // A new morph clip, even one that only queues, ends a fade in progress, which would otherwise
    // keep scaling the group's weights in `step`.
    if (morphs && morph_reset && morph_reset->second != 0) {
        zero_group(pose, morph_reset->first);
        morph_reset.reset();
    }
}

void State::start_triggers(std::uint32_t handle) {
    Channel* ch = channel(handle);
    if (!ch || ch->entries.empty()) return;
    const Entry& e = ch->entries.front();
    if (!e.clip) return;
    for (const auto& list : e.clip->triggers) {
        triggers.install(*this, list, layer_of(ch->handle), ch->handle, e.first, e.last, e.fps,
                         (e.flags & kSeparate) != 0);
    }
}

void State::end_triggers(std::uint32_t handle) {
    Channel* ch = channel(handle);
    if (!ch || ch->entries.empty()) return;
    const Entry& e = ch->entries.front();
    if (!e.clip) return;
    for (const auto& list : e.clip->triggers) {
        const std::optional<std::string> key =
            list.name ? std::optional<std::string>(zvk_core::ascii_lower(*list.name)) : std::nullopt;
        triggers.remove(*this, key, ch->handle);
    }
}

void State::stop(std::uint32_t handle) {
    Channel* ch = channel(handle);
    if (!ch) return;
    end_triggers(handle);
    ch->entries.clear();
}

void State::move_before(std::size_t layer, std::optional<std::size_t> before) {
    // Without this the erase would remove the target too, the search would miss it and the layer
    // would land on top.
    if (before && *before == layer) return;
    std::erase(order, layer);
    const auto at = before ? std::find(order.begin(), order.end(), *before) : order.end();
    order.insert(at, layer);
    triggers.reorder(*this);
}

// Each pass handles one moment. A 1 s loop stepped by 2.5 s ends at 1 s and 2 s and spends the
// last 0.5 s in its third cycle.
void State::step(pose::Pose* pose, std::vector<Ended>& ended, std::vector<trigger::Fired>& fired, float dt) {
    if (dt == 0) return;
    float r = dt;
    while (r > 0) {
        // 1. The next event: the earliest trigger or clip end.
        float m = triggers.next_time(*this);
        bool end_step = false;
        bool any = false;
        for (std::size_t l : order) {
            for (const Channel& ch : layers[l].channels) {
                // Held entries count too, so triggers are still served while no clip advances.
                any = any || !ch.entries.empty();
                if (!running(ch)) continue;
                const float e = end_time(ch);
                if (e < m) {
                    m = e;
                    // A clip ending exactly when the step does only arrives there; its end is
                    // handled in the next step.
                    end_step = e < r;
                }
            }
        }
        if (!any) break;
        // 2, 3. What falls at m.
        triggers.mark_due(*this, m, r);
        if (end_step) {
            for (std::size_t l : order) {
                for (Channel& ch : layers[l].channels) {
                    // Clips that end together are marked together, before the advance changes
                    // their end times.
                    if (running(ch) && end_time(ch) == m && m < r) ch.entries.front().flags |= kEndsNow;
                }
            }
        }
        // 4, 5. Advance by the sub-step.
        const float s = std::min(r, m >= 0 ? m : 0.0f);
        for (Layer& layer : layers) {
            for (Channel& ch : layer.channels) {
                if (!running(ch)) continue;
                Entry& e = ch.entries.front();
                if (e.flags & kEndsNow) {
                    ch.time = end_frame(e);
                    e.flags |= kEndPending | ((e.flags & kHold) ? kFinished : kReachedEnd);
                } else {
                    const float t = ch.time + e.speed * s * e.fps;
                    ch.time = std::max(std::min(t, static_cast<float>(e.last)), static_cast<float>(e.first));
                }
            }
        }
        // 6. Triggers fire before the ends are handled.
        triggers.fire(*this, fired);
        r -= s;
        // 7. Ends: report, loop or move on.
        order_copy_.assign(order.begin(), order.end());
        for (std::size_t l : order_copy_) {
            for (std::size_t c = 0; c < layers[l].channels.size(); ++c) {
                Channel& ch = layers[l].channels[c];
                if (ch.entries.empty()) continue;
                Entry& e = ch.entries.front();
                if (e.flags & kEndPending) {
                    // Clip 0x80 on layer 1, channel 0 reports id 0x40080. Clearing kEndPending
                    // below keeps a held clip from reporting again.
                    if (e.notify) {
                        ended.push_back({e.owner, (e.clip_id & kClipPart) | (ch.handle & ~kClipPart),
                                         e.flags & ~kEndPending});
                    }
                    e.flags &= ~kEndPending;
                }
                if (!(e.flags & kReachedEnd)) continue;
                // A loop repeats only while nothing waits behind it.
                if ((e.flags & kLoop) && ch.entries.size() == 1) {
                    e.flags &= ~(kEndsNow | kReachedEnd);
                    ch.time = start_frame(e);
                    triggers.rearm(ch.handle);
                    // A clip without length (or speed) would end again at once,
                    // for ever: it holds its start for the rest of this step.
                    const float again = end_time(ch);
                    // The second test catches a cycle too short to shrink the remaining time: 1000
                    // - 1e-12 is still 1000 in float.
                    if (!(again > 0) || r - again == r) e.flags |= kParked;
                    continue;
                }
                // Whatever reads the ending entry comes before the erase, after which `e` no
                // longer refers to it.
                if (has_morphs(e)) morph_reset = std::pair{e.clip->clip->morph_tracks.front().group, 1.0f};
                end_triggers(ch.handle);
                ch.entries.erase(ch.entries.begin());
                if (ch.entries.empty()) break;
                begin(ch);
                start_triggers(ch.handle);
                ch.entries.front().flags &= ~kReachedEnd;
            }
        }
        if (r <= 0) break;
    }
    for (Layer& layer : layers) {
        for (Channel& ch : layer.channels) {
            if (!ch.entries.empty()) ch.entries.front().flags &= ~kParked;
        }
    }
    // Face morphs of an ended morph clip fade out over 0.75 s.
    if (morph_reset && morph_reset->second != 0) {
        const float a = morph_reset->second;
        // A 0.2 s step takes the amount from 1 to 0.7333 and a weight of 0.6 to 0.44. The negated
        // test below also turns NaN into 0.
        float b = a - 4.0f / 3.0f * dt;
        if (!(b > 0.005f)) b = 0;
        morph_reset->second = b;
        const std::uint16_t g = morph_reset->first;
        if (pose && g < pose->morphs.size()) {
            for (float& w : pose->morphs[g]) {
                if (w != 0) w = w * (1 / a) * b;
            }
        }
    }
}

// Held clips are included, as the flags are not looked at. Shared ownership keeps the clip data
// alive after the queue drops it.
std::vector<Playing> State::playing() const {
    std::vector<Playing> out;
    for (std::size_t l : order) {
        for (const Channel& ch : layers[l].channels) {
            if (ch.entries.empty()) continue;
            const auto& data = ch.entries.front().clip;
            if (data && data->clip) out.push_back({l, ch.time, data});
        }
    }
    return out;
}

}  // namespace zvk_anim::play
