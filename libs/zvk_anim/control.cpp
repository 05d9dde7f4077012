/*
 * Plays named clips through a fixed pool of records, each bound to one layer of a shared play
 * state. A slot groups the records that fade together: play finds the clip, moves a record from
 * the pool to the slot and queues the clip on that record's channel. Each frame, update_slots
 * moves the fades, sets the layer weights and returns finished records to the pool; step then
 * advances time, evaluates the pose and appends what fired or ended to the caller's events. Record
 * numbers stay fixed, and a record is either in the free list or held by a slot.
 */
#include "zvk_anim/control.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "zvk_core/text.hpp"

namespace zvk_anim::control {

namespace {

constexpr float kXfadeRate = 0.002f;  // a cross-fade lasts 500 ms
constexpr float kWeakest = 1e8f;      // only weights below count as stealable

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && zvk_core::ascii_lower(a) == zvk_core::ascii_lower(b);
}

}  // namespace

// The pool is shared: 2 slots with 3 records each make 6 records, and one slot may hold more than
// 3 of them while the others hold fewer.
Control::Control(std::size_t slot_count, std::size_t records_per_slot) : slots(slot_count) {
    const std::size_t n = slot_count * records_per_slot;
    records.resize(n);
    free.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        records[i].layer = state.add_layer();
        free.push_back(i);
    }
    // Room for the reports of a busy frame, so that stepping rarely allocates.
    list_.reserve(n);
    ended_.reserve(4 * n);
    fired_.reserve(32);
}

std::uint32_t Control::handle(std::size_t record) const {
    return state.layers[records[record].layer].channels.front().handle;
}

std::optional<Found> Control::find(std::string_view name) const {
    for (std::size_t s = 0; s < sets.size(); ++s) {
        for (std::size_t c = 0; c < sets[s].size(); ++c) {
            const SetClip& clip = sets[s][c];
            if (!clip.name || !same_name(*clip.name, name)) continue;
            // The clip number sits in bits 7 to 17 and the set number in bits 0 to 6 below fixed
            // high bits. Clip 3 of set 1 becomes 0xFFFC0181. The first match in set order wins
            // when a name occurs twice.
            const auto id = static_cast<std::uint32_t>(0xFFFC0000u | ((c & 0x7FF) << 7) | (s & 0x7F));
            return Found{id, clip.first, clip.last, clip.fps};
        }
    }
    return std::nullopt;
}

std::optional<float> Control::seconds(std::string_view name) const {
    const auto found = find(name);
    if (!found) return std::nullopt;
    // Widening first keeps a clip whose last frame precedes its first from wrapping. Frames 10 to
    // 40 at 30 frames per second last 1 second.
    const std::int64_t frames = std::int64_t{found->last} - found->first;
    return static_cast<float>(frames) / found->fps;
}

// Copies the queue length and front clip from the channel into the record. update_slots decides by
// this copy whether a record is finished, so it must be renewed after the channel changes.
void Control::refresh(std::size_t record) {
    const play::Channel* ch = state.channel(handle(record));
    Record& r = records[record];
    r.queued = ch->entries.size();
    r.clip = ch->entries.empty() ? kNotFound : ch->entries.front().clip_id;
}

std::optional<std::size_t> Control::weakest(std::size_t slot) const {
    std::optional<std::size_t> pick;
    float least = kWeakest;
    for (std::size_t r : slots[slot].records) {
        // The strict comparison gives a tie to the record attached earliest; an empty slot yields
        // nothing.
        if (records[r].weight < least) {
            least = records[r].weight;
            pick = r;
        }
    }
    return pick;
}

// Returns the clip's id whenever the name is found, even if the slot is out of range or no record
// could be had, so an id does not prove that anything plays.
std::uint32_t Control::play(std::string_view name, std::uint32_t flags, std::uint8_t mode, std::size_t slot,
                            float speed, float start, std::optional<Listen> listen) {
    const auto found = find(name);
    if (!found) return kNotFound;
    const std::uint32_t id = found->id;
    if (slot >= slots.size()) return id;
    Slot& s = slots[slot];
    if (mode == kReplace || (mode == kQueue && s.state == kIdle)) {
        release_all(slot);
        const auto got = take(slot);
        if (got) {
            attach(slot, *got);
            records[*got].weight = 1;
            records[*got].fade = kSteady;
            state.layers[records[*got].layer].blend = s.mode;
        }
        // If other slots hold the whole pool, this slot stays without a record. update_slots then
        // makes it idle again and reports no start.
        s.state = kStarted;
        if (got) play_on(*got, id, flags, speed, start);
    } else if (mode == kQueue) {
        // The newest record takes the clip, so it follows whatever is already queued there.
        if (!s.records.empty()) play_on(s.records.back(), id, flags, speed, start);
    } else if (mode == kCrossFade) {
        list_.assign(s.records.begin(), s.records.end());
        for (std::size_t r : list_) {
            // Records at weight 0 contribute nothing, so they go back first and may spare a
            // visible one from being taken below.
            if (records[r].weight == 0) release(slot, r);
        }
        if (free.empty()) {
            if (const auto w = weakest(slot)) release(slot, *w);
        }
        if (!free.empty()) {
            const std::size_t got = free.front();
            free.erase(free.begin());
            // Older records keep their weight while the new one rises over them; they are released
            // once it reaches 1.
            for (std::size_t r : s.records) records[r].fade = kSteady;
            attach(slot, got);
            Record& rec = records[got];
            rec.weight = 0;
            rec.fade = kRising;
            play::Layer& layer = state.layers[rec.layer];
            // The layer may still carry the weight of its last use, which would show if step ran
            // before update_slots.
            layer.weight = 0;
            state.triggers.reweigh(state, rec.layer);
            // In mode 1 the newcomer must blend, since replacing would hide the older records at
            // once.
            layer.blend = s.mode == 1 ? pose::kBlend : s.mode;
            s.xfade_rate = kXfadeRate;
            s.state = kCrossFading;
            play_on(got, id, flags, speed, start);
        }
    }
    if (listen && listen->place < s.listeners.size()) s.listeners[listen->place] = Listener{listen->key, id};
    return id;
}

void Control::play_on(std::size_t record, std::uint32_t id, std::uint32_t flags, float speed, float start) {
    if (record >= records.size()) return;
    const std::size_t set = id & 0x7F;
    const std::size_t number = clip_number(id);
    if (set >= sets.size() || number >= sets[set].size()) return;
    const SetClip& clip = sets[set][number];
    const std::uint32_t h = handle(record);
    // This must be read before the clip is queued. The start position applies only to a clip that
    // begins now, not to one waiting behind another.
    const bool at_once = state.channel(h)->entries.empty();
    state.play(h, flags, clip.first, clip.last, clip.fps, id, true, speed, static_cast<std::uint32_t>(record),
               clip.clip, pose ? &*pose : nullptr);
    if (at_once) {
        play::Channel* ch = state.channel(h);
        const float before = ch->time;
        // For frames 10 to 40, a start of 0 becomes 10 and a start of 50 becomes 40.
        ch->time = std::min(std::max(static_cast<float>(clip.first), start), static_cast<float>(clip.last));
        if (flags & play::kSeek) state.triggers.seek(state, h, before, start);
    }
    refresh(record);
}

// The result is in neither the free list nor a slot, so the caller must attach it or it is lost to
// the pool. A full pool is relieved from this slot alone, never from another.
std::optional<std::size_t> Control::take(std::size_t slot) {
    if (slot >= slots.size()) return std::nullopt;
    if (free.empty()) {
        if (const auto w = weakest(slot)) release(slot, *w);
    }
    if (free.empty()) return std::nullopt;
    const std::size_t got = free.front();
    free.erase(free.begin());
    return got;
}

// Keeps the layers in slot order by moving the record's layer before the first layer of the next
// occupied slot. With slots 0 and 2 in use, a record for slot 1 goes before slot 2's.
void Control::attach(std::size_t slot, std::size_t record) {
    if (slot >= slots.size() || record >= records.size()) return;
    std::optional<std::size_t> before;
    for (std::size_t later = slot + 1; later < slots.size(); ++later) {
        if (!slots[later].records.empty()) {
            before = records[slots[later].records.front()].layer;
            break;
        }
    }
    state.move_before(records[record].layer, before);
    slots[slot].records.push_back(record);
    records[record].slot = slot;
}

void Control::release(std::size_t slot, std::size_t record) {
    if (slot >= slots.size() || record >= records.size()) return;
    auto& list = slots[slot].records;
    const auto it = std::find(list.begin(), list.end(), record);
    if (it == list.end()) return;  // not this slot's: releasing it would free it twice
    state.stop(handle(record));
    list.erase(it);
    free.push_back(record);
}

void Control::release_all(std::size_t slot) {
    if (slot >= slots.size()) return;
    // release erases from the slot's own list, so the loop needs a copy.
    list_.assign(slots[slot].records.begin(), slots[slot].records.end());
    for (std::size_t r : list_) release(slot, r);
    slots[slot].state = kIdle;
}

void Control::start_fade(std::size_t slot, std::uint32_t fade, std::uint32_t ms) {
    if (slot >= slots.size()) return;
    Slot& s = slots[slot];
    s.fade = fade;
    // The rate is weight per millisecond: 500 ms gives 0.002. The fade starts from the present
    // weight, so from 0.5 it takes half the time.
    s.fade_rate = 1.0f / static_cast<float>(ms);
    // A fading slot blends all its records by weight.
    s.mode = 2;
    for (std::size_t r : s.records) state.layers[records[r].layer].blend = pose::kBlend;
}

void Control::fade_in(std::size_t slot, std::uint32_t ms) { start_fade(slot, kRising, ms); }

void Control::fade_out(std::size_t slot, std::uint32_t ms) { start_fade(slot, kFalling, ms); }

void Control::set_mode(std::size_t slot, std::uint32_t mode) {
    if (slot >= slots.size()) return;
    Slot& s = slots[slot];
    s.mode = mode;
    for (std::size_t i = 0; i < s.records.size(); ++i) {
        std::uint32_t kind = mode;
        // In mode 1 the oldest record forms the base and the later ones blend over it.
        if (mode == 1) kind = i == 0 ? pose::kReplace : pose::kBlend;
        state.layers[records[s.records[i]].layer].blend = kind;
    }
}

void Control::set_speed(std::size_t slot, float speed) {
    if (slot >= slots.size() || slots[slot].records.empty()) return;
    play::Channel* ch = state.channel(handle(slots[slot].records.back()));
    // Clips waiting behind the front one keep their own speed.
    if (!ch->entries.empty()) ch->entries.front().speed = speed;
}

void Control::update_slots(std::vector<Event>& events, float ms) {
    for (std::size_t si = 0; si < slots.size(); ++si) {
        Slot& s = slots[si];
        // A fade over 0 ms has an infinite rate: it completes at once, also in
        // an update of 0 ms, rather than turning the weight into NaN.
        float dw = s.fade_rate * ms;
        if (std::isnan(dw)) dw = std::numeric_limits<float>::infinity();
        if (s.fade == kFalling) {
            const float w = s.weight - dw;
            if (w <= 0) {
                s.weight = 0;
                s.fade = kSteady;
                events.emplace_back(Transition{si, kFadedOut});
            } else {
                s.weight = w;
            }
        } else if (s.fade == kRising) {
            const float w = s.weight + dw;
            if (w >= 1) {
                // A fully faded-in slot returns to mode 1, undoing the blending that start_fade
                // set.
                set_mode(si, 1);
                s.weight = 1;
                s.fade = kSteady;
                events.emplace_back(Transition{si, kFadedIn});
            } else {
                s.weight = w;
            }
        }

        // At a rate of 0.002, an update of 16 ms moves the weight by 0.032, so a cross-fade takes
        // 32 such updates.
        const float x = s.xfade_rate * ms;
        list_.assign(s.records.begin(), s.records.end());
        for (std::size_t r : list_) {
            refresh(r);
            Record& rec = records[r];
            if (rec.queued == 0) {
                // The channel ran out of clips: the record goes back to the pool.
                state.end_triggers(handle(r));
                state.channel(handle(r))->entries.clear();
                std::erase(s.records, r);
                free.push_back(r);
                continue;
            }
            if (rec.fade == kFalling) {
                rec.weight -= x;
                if (rec.weight <= 0) {
                    rec.weight = 0;
                    rec.fade = kSteady;
                }
            } else if (rec.fade == kRising) {
                rec.weight += x;
                if (rec.weight >= 1) {
                    rec.weight = 1;
                    rec.fade = kSteady;
                }
            }
            // The record's and the slot's fades multiply: 0.5 in a slot at 0.4 gives 0.2.
            state.layers[rec.layer].weight = rec.weight * s.weight;
            state.triggers.reweigh(state, rec.layer);
        }

        // The idle test must come first, because the branches below assume a record and back() on
        // an empty list is undefined.
        if (s.records.empty()) s.state = kIdle;
        if (s.state == kStarted) {
            s.state = kPlaying;
            events.emplace_back(Transition{si, kWasStarted});
        } else if (s.state == kCrossFading && records[s.records.back()].weight >= 1) {
            const std::size_t newest = s.records.back();
            list_.assign(s.records.begin(), s.records.end() - 1);
            for (std::size_t r : list_) release(si, r);
            // The survivor blended over the older records until now; with those gone it takes the
            // slot's own mode.
            state.layers[records[newest].layer].blend = s.mode;
            s.state = kPlaying;
            events.emplace_back(Transition{si, kCrossFaded});
        }
    }
}

void Control::step(std::vector<Event>& events, float seconds) {
    ended_.clear();
    fired_.clear();
    pose::Pose* p = pose ? &*pose : nullptr;
    // With no time to advance, the pose is still evaluated, so changed weights show.
    if (seconds > 0) state.step(p, ended_, fired_, seconds);
    for (auto& f : fired_) events.emplace_back(std::move(f));
    if (p) state.evaluate(*p);
    for (const play::Ended& e : ended_) {
        if (e.owner >= records.size()) continue;
        const auto slot = records[e.owner].slot;
        if (!slot) continue;
        const auto& list = slots[*slot].records;
        // A released record keeps its slot number, so the slot's list decides whether it is still
        // held there.
        if (std::find(list.begin(), list.end(), e.owner) == list.end()) continue;
        for (const auto& l : slots[*slot].listeners) {
            // Clip numbers alone are compared, not sets, and each matching listener gets its own
            // event.
            if (l && clip_number(l->id) == clip_number(e.id)) events.emplace_back(Ended{*slot, l->key, e.id, e.flags});
        }
        refresh(e.owner);
    }
}

}  // namespace zvk_anim::control
