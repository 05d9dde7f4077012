/*
 * Keeps a book of named triggers and works out when each is to be reported as channels play.
 * `install` files a list's times as entries in the set of that name, where times from several
 * layers may merge into one entry, and `recompute` gives such an entry a single time on the clock
 * of its first instance. `next_time` finds the shortest wait, `mark_due` flags the entries with
 * just that wait, and `fire` reports the flagged ones. An entry must keep at least one instance,
 * since the timing code reads the first without a check.
 */
#include "zvk_anim/trigger.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "zvk_anim/play.hpp"
#include "zvk_core/text.hpp"

namespace zvk_anim::trigger {

namespace {

constexpr float kNever = std::numeric_limits<float>::max();

// What the book reads of one channel: its time, and the speed and fps of the
// clip playing on it.
struct View {
    float c = 0;
    // Speed 1 stands in when nothing plays, because the time conversions divide by it.
    float s = 1;
    std::optional<float> fps;
};

View view(const play::State& state, std::uint32_t handle) {
    View v;
    const play::Channel* ch = state.channel(handle);
    if (!ch) return v;
    v.c = ch->time;
    if (!ch->entries.empty()) {
        v.s = ch->entries.front().speed;
        v.fps = ch->entries.front().fps;
    }
    return v;
}

// With first 10, t 0.5 and fps 30 this is frame 25.
float frame_of(const Instance& i) { return static_cast<float>(i.first) + i.t * i.fps; }

std::uint32_t blend_of(const play::State& state, std::size_t layer) {
    return layer < state.layers.size() ? state.layers[layer].blend : 0;
}

float weight_of(const play::State& state, std::size_t layer) {
    return layer < state.layers.size() ? state.layers[layer].weight : 0;
}

// Folding case puts "Step" and "step" in one set; lists without a name share a set of their own.
std::optional<std::string> key_of(const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    return zvk_core::ascii_lower(*name);
}

// Insertion sorts: stable, and free of the temporary buffer std::stable_sort
// asks for, since the book is re-sorted during steps.
void sort_entries(std::vector<Entry>& entries) {
    for (std::size_t i = 1; i < entries.size(); ++i) {
        for (std::size_t j = i; j > 0 && entries[j].time < entries[j - 1].time; --j) {
            std::swap(entries[j], entries[j - 1]);
        }
    }
}

void sort_instances(const play::State& state, std::vector<Instance>& instances) {
    for (std::size_t i = 1; i < instances.size(); ++i) {
        for (std::size_t j = i; j > 0 && state.position(instances[j].layer) < state.position(instances[j - 1].layer);
             --j) {
            std::swap(instances[j], instances[j - 1]);
        }
    }
}

// Seconds until the entry's moment; 0 when negative or undefined.
float until(const play::State& state, const Entry& e) {
    const Instance& first = e.instances.front();
    const View r = view(state, first.handle);
    // Entry 60, channel at 30, speed 1 and 30 fps give 1 second; so do entry 30, channel at 60 and
    // speed -1. At speed 0 an entry ahead gives infinity, which `next_time` passes over.
    const float d = (e.time - r.c) / (r.s * first.fps);
    return d >= 0 ? d : 0;
}

Entry single(const Instance& instance) {
    Entry e;
    e.instances.push_back(instance);
    e.time = frame_of(instance);
    return e;
}

void insert_by_time(std::vector<Entry>& entries, Entry e) {
    // Stops at the first entry that is not earlier, so an equal time goes in before the one
    // already there.
    std::size_t at = 0;
    while (at < entries.size() && !(entries[at].time >= e.time)) ++at;
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), std::move(e));
}

}  // namespace

std::vector<TriggerList> TriggerList::from_btf(std::span<const zvk_formats::btf::Trigger> triggers) {
    std::vector<TriggerList> out;
    out.reserve(triggers.size());
    for (const auto& t : triggers) out.push_back({t.values, t.name});
    return out;
}

// Folds the instances from the lowest layer position up into one time, and returns whether it
// changed so that callers know to sort the set again.
bool recompute(const play::State& state, Entry& entry) {
    sort_instances(state, entry.instances);
    const float old = entry.time;
    float t = old;
    const Instance& ref = entry.instances.front();
    const View r = view(state, ref.handle);
    const std::size_t n = state.order.size();
    std::size_t walk = 0;  // next position of `order` to walk over
    for (std::size_t i = 0; i < entry.instances.size(); ++i) {
        const Instance& inst = entry.instances[i];
        float p = frame_of(inst);
        if (i > 0) {
            const View v = view(state, inst.handle);
            // Moves the frame onto the reference clock by scaling the distance still to go. Frame
            // 40 on a channel at 20 with speed 2, seen from a reference at 10 with speed 1,
            // becomes 20 * 0.5 + 10 = 20.
            p = (p - v.c) * (r.s / v.s) + r.c;
        }
        const std::size_t pos = state.position(inst.layer);
        bool replaced = false;
        // Looks for a replacing layer from just above the previous instance up to this one, even
        // if that layer has no instance here. If there is one, the time gathered from below is
        // dropped. `walk` carries on between instances, so no layer is looked at twice.
        for (; walk <= pos && walk < n; ++walk) {
            if (blend_of(state, state.order[walk]) == pose::kReplace) replaced = true;
        }
        walk = std::max(walk, pos + 1);
        if (blend_of(state, inst.layer) == pose::kBlend && !replaced) {
            const float w = weight_of(state, inst.layer);
            // Weight 0.25 with p = 20 over t = 12 gives 5 + 9 = 14.
            t = p * w + (1 - w) * t;
        } else {
            t = p;
        }
    }
    entry.time = t;
    if (t == old) return false;
    // A tenth of a second in reference frames. A fired entry is armed again only when its time
    // moves further ahead of the playhead than this, so small weight changes don't fire it twice:
    // at 30 fps and frame 50, a move to 52 leaves it fired and one to 54 arms it.
    const float h = 0.1f * ref.fps;
    if (entry.fired && (r.s >= 0 ? t > r.c + h : t < r.c - h)) entry.fired = false;
    return true;
}

void attach(const play::State& state, Entry& entry, const Instance& instance) {
    const std::size_t pos = state.position(instance.layer);
    std::size_t at = 0;
    while (at < entry.instances.size() && state.position(entry.instances[at].layer) <= pos) ++at;
    entry.instances.insert(entry.instances.begin() + static_cast<std::ptrdiff_t>(at), instance);
    // The new time may break the order of the set, so the caller has to sort the entries
    // afterwards.
    recompute(state, entry);
}

std::vector<std::optional<std::size_t>> match_times(const play::State& state, const Set& set,
                                                    const TriggerList& list, std::uint32_t handle,
                                                    std::int32_t first, float fps) {
    const std::size_t n = list.times.size();
    const std::size_t k = set.entries.size();
    std::vector<std::optional<std::size_t>> result(n);
    if (n == 0 || k == 0 || n == k) return result;
    const View own = view(state, handle);
    const auto distance = [&](std::size_t ti, std::size_t ei) {
        const Entry& e = set.entries[ei];
        const View r = view(state, e.instances.front().handle);
        const float f = static_cast<float>(first) + list.times[ti] * fps;
        return std::fabs((f - own.c) * (r.s / own.s) + r.c - e.time);
    };
    // The shorter side seeks partners in the longer one. Times at frames 10 and 20 against entries
    // at 12, 19 and 40 pair 10 with 12 and 20 with 19, and 40 stays alone.
    const bool times_small = n < k;
    const std::size_t small = times_small ? n : k;
    const std::size_t large = times_small ? k : n;
    const auto d = [&](std::size_t a, std::size_t b) { return times_small ? distance(a, b) : distance(b, a); };

    std::vector<std::optional<std::size_t>> partner(small);
    std::vector<float> best(small, kNever);
    std::vector<std::optional<std::size_t>> holder(large);
    std::size_t paired = 0;
    // An item that lost its partner may need another pass. The limit on passes ends the search
    // even when something can't pair, as with a NaN distance.
    for (std::size_t pass = 0; paired < small && pass < n * k; ++pass) {
        for (std::size_t a = 0; a < small; ++a) {
            if (partner[a]) continue;
            for (std::size_t b = 0; b < large; ++b) {
                const float dist = d(a, b);
                if (!(dist < best[a])) continue;
                if (holder[b] && *holder[b] != a) {
                    const std::size_t a2 = *holder[b];
                    // The holder keeps its place when it is nearer or equally near; otherwise it
                    // is released with its best distance cleared, so that it can seek again.
                    if (best[a2] <= dist) continue;
                    partner[a2].reset();
                    best[a2] = kNever;
                    holder[b].reset();
                    --paired;
                }
                if (partner[a]) {
                    holder[*partner[a]].reset();
                    --paired;
                }
                partner[a] = b;
                holder[b] = a;
                best[a] = dist;
                ++paired;
            }
        }
    }
    if (times_small) {
        result = partner;
    } else {
        for (std::size_t b = 0; b < large; ++b) result[b] = holder[b];
    }
    return result;
}

void Triggers::install(const play::State& state, const TriggerList& list, std::size_t layer, std::uint32_t handle,
                       std::int32_t first, std::int32_t last, float fps, bool separate) {
    const auto key = key_of(list.name);
    const auto instance = [&](float t) { return Instance{layer, t, handle, first, last, fps}; };
    Set* set = nullptr;
    for (auto& s : sets) {
        if (s && s->key == key) {
            set = &*s;
            break;
        }
    }
    if (!set) {
        Set fresh;
        fresh.key = key;
        fresh.name = list.name;
        for (float t : list.times) fresh.entries.push_back(single(instance(t)));
        // `remove` empties a place instead of erasing it, so the first empty one is used before
        // the vector grows.
        for (auto& s : sets) {
            if (!s) {
                s = std::move(fresh);
                return;
            }
        }
        sets.push_back(std::move(fresh));
        return;
    }
    const std::uint32_t blend = blend_of(state, layer);
    // Times stay entries of their own when the caller asks for it, when the layer doesn't exist,
    // or when its blend has none of these three bits.
    const bool apart = separate || layer >= state.layers.size() || (blend & (0x1 | 0x2 | 0x8)) == 0;
    if (apart) {
        for (float t : list.times) insert_by_time(set->entries, single(instance(t)));
    } else if (list.times.size() == set->entries.size()) {
        for (std::size_t i = 0; i < list.times.size(); ++i) attach(state, set->entries[i], instance(list.times[i]));
    } else {
        const auto matched = match_times(state, *set, list, handle, first, fps);
        // Attaching must come before inserting: `matched` holds indices into the entries, and an
        // insertion would shift them.
        for (std::size_t i = list.times.size(); i-- > 0;) {
            if (matched[i]) attach(state, set->entries[*matched[i]], instance(list.times[i]));
        }
        // Going backwards keeps equal times in list order, since each goes in before its equals.
        for (std::size_t i = list.times.size(); i-- > 0;) {
            if (!matched[i]) insert_by_time(set->entries, single(instance(list.times[i])));
        }
    }
    sort_entries(set->entries);
}

void Triggers::remove(const play::State& state, const std::optional<std::string>& key, std::uint32_t handle) {
    for (auto& place : sets) {
        if (!place || place->key != key) continue;
        auto& entries = place->entries;
        for (Entry& e : entries) std::erase_if(e.instances, [&](const Instance& i) { return i.handle == handle; });
        // Has to run before `recompute`, which reads the front instance of each entry.
        std::erase_if(entries, [](const Entry& e) { return e.instances.empty(); });
        if (entries.empty()) {
            place.reset();
            continue;
        }
        bool changed = false;
        // `recompute` stands on the left of || so that it runs for each entry, even after one has
        // changed.
        for (Entry& e : entries) changed = recompute(state, e) || changed;
        if (changed) sort_entries(entries);
    }
}

float Triggers::next_time(const play::State& state) const {
    float m = kNever;
    for (const auto& s : sets) {
        if (!s) continue;
        for (const Entry& e : s->entries) {
            if (e.fired) continue;
            const float d = until(state, e);
            if (d < m) m = d;
        }
    }
    return m;
}

void Triggers::mark_due(const play::State& state, float m, float r) {
    if (!(m < kNever) || !(m <= r)) return;
    for (auto& s : sets) {
        if (!s) continue;
        for (Entry& e : s->entries) {
            // Exact equality works because `until` repeats the sum behind `m`; the state must not
            // change between `next_time` and this call. Entries that tie are all marked.
            if (!e.fired && until(state, e) == m) e.due = true;
        }
    }
}

void Triggers::fire(const play::State& state, std::vector<Fired>& fired) {
    for (auto& s : sets) {
        if (!s) continue;
        for (Entry& e : s->entries) {
            if (!e.due || e.fired) continue;
            e.fired = true;
            e.due = false;
            const Instance& first = e.instances.front();
            const View r = view(state, first.handle);
            const float fps = r.fps ? *r.fps : first.fps;
            // Time since the trigger's moment: channel at 33, entry at 30, 30 fps and speed 1 give
            // 0.1 seconds.
            fired.push_back({s->name, first.handle, (r.c - e.time) / (fps * r.s)});
        }
    }
}

void Triggers::seek(const play::State&, std::uint32_t handle, float from, float to) {
    for (auto& s : sets) {
        if (!s) continue;
        for (Entry& e : s->entries) {
            if (e.instances.front().handle != handle) continue;
            const float t = e.time;
            // A jump forwards from 10 to 50 marks an entry at 30 as fired, so it is skipped
            // without a report. The jump back from 50 to 10 clears it, so it can fire again. Both
            // ends count as crossed.
            if (to >= t && from < to && from <= t) {
                e.fired = true;
            } else if (from >= t && from > to && to <= t) {
                e.fired = false;
                e.due = false;
            }
        }
    }
}

void Triggers::reweigh(const play::State& state, std::size_t layer) {
    for (auto& s : sets) {
        if (!s) continue;
        bool changed = false;
        for (Entry& e : s->entries) {
            bool on_layer = false;
            for (const Instance& i : e.instances) on_layer = on_layer || i.layer == layer;
            if (on_layer) changed = recompute(state, e) || changed;
        }
        if (changed) sort_entries(s->entries);
    }
}

void Triggers::reorder(const play::State& state) {
    for (auto& s : sets) {
        if (!s) continue;
        for (Entry& e : s->entries) sort_instances(state, e.instances);
    }
}

void Triggers::rearm(std::uint32_t handle) {
    for (auto& s : sets) {
        if (!s) continue;
        for (Entry& e : s->entries) {
            // Only entries timed by this channel are armed again; one that merely has a later
            // instance on it is left alone.
            if (e.instances.front().handle != handle) continue;
            e.fired = false;
            e.due = false;
        }
    }
}

}  // namespace zvk_anim::trigger
