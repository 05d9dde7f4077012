/*
 * Fills three chaser slots with scripted paths and turns each path into capped moves, tick by
 * tick. Team::assign fills and frees the slots, Team::select picks entries and starts them through
 * start_slot, and Team::run advances them through run_slot_on. Inactive slots are skipped by
 * select and run, so assign has to come first. Paths are stored as offsets from a lagging frame
 * and rotated by the turn pair when evaluated. The pickers draw from the generator passed in, so
 * even a discarded draw shifts later results.
 */
#include "zvk_sim/formation.hpp"

#include <algorithm>

#include "zvk_sim/fmath.hpp"
#include "zvk_sim/keeper.hpp"

namespace zvk_sim::formation {

namespace {

std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

Vec3 rotate(const Vec3& v, double c, double s) { return {c * v[0] - s * v[2], v[1], s * v[0] + c * v[2]}; }

Vec3 widen(const std::array<float, 3>& v) { return {v[0], v[1], v[2]}; }

// Takes one draw whatever n is. A draw of 32767 makes x equal to n, and the min brings that back
// into range; with n = 4, a draw of 16384 gives 2.00006, so index 2.
std::size_t random_index(rng::Rand& rand, std::size_t n) {
    const double v = rand.next();
    const double x = (static_cast<double>(n) * v) / 32767.0;
    const auto i = static_cast<std::size_t>(x);
    return n == 0 ? 0 : std::min(i, n - 1);
}

const std::vector<EntryRef>& list_of(const Db& db, Index list) {
    static const std::vector<EntryRef> empty;
    return list < db.lists.size() ? db.lists[list] : empty;
}

// The tick at which a waypoint is reached. `time` is an f32, so the
// product is taken in f32 (n rounded to f32) before it is cut to i32.
std::int32_t segment_tick(float time, std::int32_t n) {
    const float at = time * static_cast<float>(n);
    return trunc_i32(static_cast<double>(at));
}

// The segment end of a waypoint under the slot's scaling.
std::pair<Vec3, Vec3> segment_end(const Slot& slot, const zvk_formats::formotion::Waypoint& w) {
    const double px = w.pos[0], py = w.pos[1], pz = w.pos[2];
    const double vx = w.vel[0], vy = w.vel[1], vz = w.vel[2];
    const Vec3& a = slot.a;
    const Vec3& b = slot.b;
    // The script's z runs along -x here and its x along z. With a = b = (1, 1, 1), waypoint (1, 0,
    // 2) gives (-2, 0, 1), and since pz > 0 the b term adds (-4, 0, 2). The velocity uses a alone.
    Vec3 pos{-pz * a[0], py * a[1], px * a[2]};
    if (pz > 0) pos = add(pos, Vec3{-pz * b[0] * pz, py * b[1] * pz, px * b[2] * pz});
    return {pos, Vec3{-a[0] * vz, a[1] * vy, a[2] * vx}};
}

// Side for a newly activated slot k from the other two.
std::uint32_t free_side(const std::array<Slot, 3>& slots, std::size_t k) {
    std::uint32_t m = 0;
    for (std::size_t j = 0; j < 3; ++j)
        if (j != k && slots[j].active) m |= slots[j].side & 3u;
    // Side 1 taken leaves 2 and the reverse; with both taken the result is 4, whose low two bits
    // claim neither.
    if (m == 0) return 1;
    if (m == 3) return 4;
    return m ^ 3u;
}

struct Scaling {
    double t1, t2, t3, t4;
};

Scaling scaling_for(Index list, std::uint32_t challenge) {
    if (challenge == 1) return {1, 1, 25, 10};
    switch (list) {
        case 2: case 3: case 6: case 7: case 10: return {18, 12, 6, 4};
        case 5: return {1, 1, 8, 8};
        case 11: return {1, 1, 25, 10};
        default: return {1, 1, 10, 8};
    }
}

}  // namespace

std::shared_ptr<const Entry> Entry::make(zvk_formats::formotion::Formotion f) {
    auto e = std::make_shared<Entry>();
    e->text = zvk_formats::formotion::text(f);
    e->data = std::move(f);
    return e;
}

Db::Db(const zvk_formats::formotion::Database& database) {
    // One place per formation, so a name used by several lists is converted once and shared. The
    // index below relies on formotion() pointing into database.formotions. A name repeated within
    // a list is pushed again.
    std::vector<EntryRef> made(database.formotions.size());
    for (std::size_t s = 0; s < lists.size(); ++s) {
        const auto* list = database.list(s);
        if (!list) continue;
        for (const std::string& name : list->formotions) {
            const auto* f = database.formotion(name);
            if (!f) continue;
            const auto i = static_cast<std::size_t>(f - database.formotions.data());
            if (!made[i]) made[i] = Entry::make(*f);
            lists[s].push_back(made[i]);
        }
    }
}

Frame Frame::make(const Vec3& pos, const Vec3& vel, double cap) {
    Frame f;
    f.cap = cap;
    for (std::size_t k = 0; k < 20; ++k) {
        f.pos[k] = pos;
        f.vel[k] = vel;
    }
    return f;
}

void Frame::update(const Vec3& target_pos, const Vec3& target_vel) {
    // Runs from the far end down so that each entry blends with its neighbour's value from the
    // previous tick; going upwards would push a change through the whole chain at once. The
    // constant is what 1 - 0.9 yields in f64, which differs from 0.1.
    for (std::size_t k = 20; k >= 1; --k) {
        for (std::size_t j = 0; j < 3; ++j) {
            pos[k][j] = 0.09999999999999998 * pos[k][j] + 0.9 * pos[k - 1][j];
            vel[k][j] = 0.09999999999999998 * vel[k][j] + 0.9 * vel[k - 1][j];
        }
    }
    // The head steps from the freshly blended pos[1], not from its own old place: with cap 24 and
    // pos[1] at x = 1, a target at x = 11 puts it at 2.
    const double m = cap / 24;
    const Vec3 d = sub(target_pos, pos[1]);
    const double l = len(d);
    pos[0] = l <= m ? add(pos[1], d) : add(pos[1], scale(d, m / l));
    vel[0] = {target_vel[0], 0, target_vel[2]};
}

// Needs slot.frame, slot.a and slot.b set first: it does nothing without a frame, and segment_end
// reads the other two. Twenty timesteps at scale 1 give n = 21, so a waypoint at time 0.5 ends on
// tick 10.
void start_slot(Slot& slot, const EntryRef& formation, const Body& body, double c, double s, double scale) {
    if (!slot.frame || !formation) return;
    const Frame& frame = *slot.frame;
    slot.n = wrapping_add(trunc_i32(static_cast<double>(formation->data.timesteps) * scale), 1);
    slot.tick = 1;
    slot.seg_start = 0;
    slot.waypoint = 0;
    slot.done = false;
    slot.start = {rotate(sub(body.pos, frame.pos[0]), c, s), rotate(sub(body.vel, frame.vel[0]), c, s)};
    const auto& wps = formation->data.waypoints;
    if (wps.empty()) return;
    slot.seg_end = segment_tick(wps[0].time, slot.n);
    slot.end = segment_end(slot, wps[0]);
    slot.formotion = formation;
}

Step run_slot_on(Slot& slot, const std::array<double, 2>& turn, const std::optional<std::pair<Vec3, Vec3>>& target,
                 const Body& body, double cap) {
    const double c = turn[0], s = turn[1];
    Step step;
    std::uint64_t kind = 0;
    if (slot.formotion && slot.waypoint < slot.formotion->data.waypoints.size() &&
        (slot.formotion->data.waypoints[slot.waypoint].flags & 1u)) {
        const Vec3 h = widen(slot.formotion->data.waypoints[slot.waypoint].heading);
        // The axis swap of segment_end, (-h[2], h[1], h[0]), with rotate multiplied out.
        step.dir = unit(Vec3{-(c * h[2] + s * h[0]), h[1], c * h[0] - s * h[2]});
        kind = 1;
    }
    if (!slot.frame) return Step{};
    Frame& frame = *slot.frame;
    if (target) frame.update(target->first, target->second);

    const Vec3 p0 = frame.pos[0];
    const Vec3 start_pos = add(p0, rotate(slot.start.first, c, s));
    const Vec3 end_pos = add(p0, rotate(slot.end.first, c, s));
    const Vec3 start_vel = rotate(slot.start.second, c, s);
    const Vec3 end_vel = rotate(slot.end.second, c, s);
    // Taken in 64 bits so the subtraction cannot overflow, and at least 1 so that two waypoints on
    // one tick do not divide by zero. A segment from 0 to 10 has u = 0.1 at tick 1 and 1 at tick
    // 10.
    const std::int64_t span =
        std::max<std::int64_t>(static_cast<std::int64_t>(slot.seg_end) - slot.seg_start, 1);
    const double t_len = static_cast<double>(span);
    const double u = static_cast<double>(static_cast<std::int64_t>(slot.tick) - slot.seg_start) / t_len;
    const keeper::Motion curve = keeper::bezier(start_pos, start_vel, end_pos, end_vel, t_len / 24, u);

    if (body.free) {
        Vec3 d = sub(curve.pos, body.pos);
        const double m = cap / 24;
        const double l = len(d);
        if (l > m) d = scale(d, m / l);
        step.kind = kind;
        step.pos = add(body.pos, d);
        step.vel = scale(d, 24);
        step.curve_pos = curve.pos;
        step.curve_vel = add(curve.vel, frame.vel[0]);
    } else {
        step.kind = 2;
    }

    // The clock advances even when the body was not free, so a blocked player's script goes on
    // without him.
    const std::int32_t before = slot.tick;
    slot.tick = wrapping_add(slot.tick, 1);
    if (slot.tick <= slot.seg_end) return step;

    if (!slot.formotion) {
        step.kind = 2;
        return step;
    }
    const auto& wps = slot.formotion->data.waypoints;
    slot.waypoint += 1;
    if (slot.waypoint >= wps.size()) {
        slot.done = true;
        return step;
    }
    const auto& w = wps[slot.waypoint];
    slot.seg_start = before;
    slot.seg_end = segment_tick(w.time, slot.n);
    const Vec3 local = rotate(sub(body.pos, p0), c, s);
    // body.pos is still the position before this step. Within one capped step of the old end, the
    // next curve joins on there; further off, it starts from the player's real place. slot.end
    // must be read before it is replaced below.
    if (len(sub(local, slot.end.first)) > cap / 24) slot.start = {local, rotate(sub(body.vel, frame.vel[0]), c, s)};
    else slot.start = slot.end;
    slot.end = segment_end(slot, w);
    return step;
}

// Passes are the outer loop, so a shared entry that fits an earlier pass beats an own entry that
// fits only a later one. With pair = -1 the first pass accepts whatever meets the side and
// excluded tests, leaving the later passes nothing to add.
EntryRef pick(rng::Rand& rand, const Db* own, const Db& db, Index list, const Filter& filter) {
    const Db* dbs[2] = {own, &db};
    std::vector<EntryRef> found;
    for (int pass = 0; pass < 3; ++pass) {
        for (const Db* d : dbs) {
            if (!d) continue;
            found.clear();
            for (const EntryRef& e : list_of(*d, list)) {
                const std::uint32_t flags = e->data.flags;
                if ((filter.side & ~flags) != 0 || (flags & filter.excluded) != 0) continue;
                const bool ok = pass == 0   ? (filter.pair == -1 || e->data.lpair == filter.pair)
                                : pass == 1 ? (flags & filter.situation) != 0
                                            : (flags & 0x60u) == 0;
                if (ok) found.push_back(e);
            }
            if (found.empty()) continue;
            // Bit 8 marks preferred entries; the last one found wins, without a draw.
            for (std::size_t k = found.size(); k-- > 0;)
                if (found[k]->data.flags & 8u) return found[k];
            return found[random_index(rand, found.size())];
        }
    }
    const auto& first = list_of(own ? *own : db, list);
    return first.empty() ? nullptr : first.front();
}

EntryRef pick_beater(rng::Rand& rand, const Db& db, Index list, std::uint32_t mask, std::int32_t defend) {
    const auto& all = list_of(db, list);
    std::vector<EntryRef> found;
    for (const EntryRef& e : all)
        if (e->data.defend == defend && (e->data.flags & mask) != 0) found.push_back(e);
    if (!found.empty()) return found[random_index(rand, found.size())];
    // Drawn and dropped, so a failed search moves the generator as far as random_index would.
    rand.next();
    return all.empty() ? nullptr : all.front();
}

EntryRef pick_rammet(rng::Rand& rand, const Db& db, Index list, std::uint32_t mask) {
    const auto& all = list_of(db, list);
    std::vector<EntryRef> found;
    for (const EntryRef& e : all)
        if ((e->data.flags & mask) != 0) found.push_back(e);
    if (!found.empty()) return found[random_index(rand, found.size())];
    if (!all.empty()) return all[random_index(rand, all.size())];
    return nullptr;
}

EntryRef pick_defence(rng::Rand& rand, const Db* own, const Db& db, std::int32_t defend, bool marked) {
    const auto search = [&](const Db* d, bool test_mark) {
        std::vector<EntryRef> found;
        if (!d) return found;
        for (const EntryRef& e : list_of(*d, 9)) {
            if (e->data.defend != defend) continue;
            if (test_mark && ((e->data.flags & 0x80u) != 0) != marked) continue;
            found.push_back(e);
        }
        return found;
    };
    // The own database is searched only with the mark test; the shared one is tried with it, then
    // without.
    for (auto found : {search(own, true), search(&db, true), search(&db, false)})
        if (!found.empty()) return found[random_index(rand, found.size())];
    return nullptr;
}

void Team::assign(const std::array<Index, 3>& chasers, std::optional<Index> active_player, bool keeper_has_ball) {
    if (!active_player) return;
    active = active_player;
    const auto activate = [&](std::size_t k) {
        // Each activation sees the sides given out before it, so three empty slots get 1, 2 and 4
        // in turn.
        slots[k].side = free_side(slots, k);
        slots[k].active = true;
        slots[k].player = chasers[k];
    };
    if (keeper_has_ball) {
        for (std::size_t k = 0; k < 3; ++k)
            if (!slots[k].active) activate(k);
        return;
    }
    for (std::size_t k = 0; k < 3; ++k) {
        if (*active_player == chasers[k]) {
            release(k);
            break;
        }
    }
    for (std::size_t k = 0; k < 3; ++k)
        if (!slots[k].active && chasers[k] != *active_player) activate(k);
}

void Team::release(std::size_t k) {
    if (!slots[k].active) return;
    // Clears everything but the frame and the trail, so the lag history survives until select
    // decides whether to rebuild it.
    Slot fresh;
    fresh.frame = std::move(slots[k].frame);
    fresh.trail = slots[k].trail;
    slots[k] = std::move(fresh);
    std::uint32_t m = 0;
    for (const Slot& s : slots)
        if (s.active) m |= s.side & 3u;
    if (m == 3) return;
    // Hands the vacated side to a slot that had neither: releasing 2 from 1, 2 and 4 turns the 4
    // into 2.
    const std::uint32_t r = m == 0 ? 1u : m ^ 3u;
    for (Slot& s : slots)
        if (s.active && (s.side & 3u) == 0) s.side = (s.side & ~7u) | r;
}

void Team::select(rng::Rand& rand, const Team& other, const std::vector<Body>& bodies, std::uint32_t situation) {
    const Index l = next;
    const Index prev = list;
    list = l;
    if (l > 11 || l == 9 || !db) return;
    const Scaling k = scaling_for(l, challenge);
    const Db* own = (challenge == 1 || challenge == 6) ? nullptr : own_db.get();
    // Carried from slot to slot: the lpair of one pick narrows the next, so slot order matters.
    std::int32_t pair = -1;
    for (Slot& slot : slots) {
        if (!slot.active) continue;
        slot.a = {k.t3, k.t4, k.t3};
        slot.b = {k.t1, k.t2, k.t2};
        // A running script is kept, without a draw, while the list is unchanged; done lets the
        // slot pick from it again.
        if (slot.formotion && l == prev && !slot.done) continue;
        const bool marking = l == 4 || l == 5 || l == 8 || l == 11;
        double cap = 0;
        std::optional<Index> reference;
        EntryRef formation;
        if (marking) {
            cap = 30;
            const std::uint32_t d = slot.side & 3u;
            const std::uint32_t opp = (d == 1 || d == 2) ? d ^ 3u : 0u;
            if (l == 11) {
                reference = other.active;
            } else {
                for (const Slot& o : other.slots) {
                    if (o.active && (o.side & opp) == 0) {
                        reference = o.player;
                        break;
                    }
                }
            }
            formation = pick(rand, own, *db, l, {slot.side, 16, 0, -1});
        } else {
            cap = l == 0 ? 5 : 20;
            formation = pick(rand, own, *db, l, {slot.side, 16, situation, pair});
            if (formation) pair = formation->data.lpair;
            reference = active;
        }
        // Tested after the pick, so any draw is spent even when no script gets started.
        if (!reference) continue;
        bool new_frame = !slot.frame;
        // Lists 3 and 5 keep an existing frame and so carry on its lag and its cap. The first
        // group also rebuilds for a slot without a script, such as one refilled after a release.
        if (l == 1 || l == 2 || l == 4 || l == 6 || l == 7 || l == 8) new_frame = new_frame || l != prev || !slot.formotion;
        else if (l == 0 || l == 10 || l == 11) new_frame = new_frame || l != prev;
        const Body& ref = bodies[*reference];
        if (new_frame) {
            slot.frame = Frame::make(ref.pos, ref.vel, cap);
            slot.trail = ref.pos;
        }
        slot.reference = *reference;
        if (formation) start_slot(slot, formation, bodies[slot.player], turn[0], turn[1], 1.0);
    }
    // Changing list along with next makes the coming call see l == prev, if next is left alone, so
    // the running script finishes before 5 or 3 is picked from.
    if (l == 1 || l == 4 || l == 8) list = next = 5;
    else if (l == 2 || l == 6 || l == 7) list = next = 3;
}

std::vector<Step> Team::run(const std::vector<Body>& bodies) {
    std::vector<Step> steps;
    for (Slot& slot : slots) {
        if (!slot.active || !slot.formotion || !slot.frame) continue;
        const Body& ref = bodies[slot.reference];
        Vec3 trail_vel{0, 0, 0};
        // The trail is towed on a leash of 4: with the reference 6 away it moves 2, at velocity
        // 48; within 4 it rests.
        if (len2(sub(slot.trail, ref.pos)) > 16) {
            const Vec3 moved = add(ref.pos, scale(unit(sub(slot.trail, ref.pos)), 4));
            trail_vel = scale(sub(moved, slot.trail), 24);
            slot.trail = moved;
        }
        Step step = run_slot_on(slot, turn, std::make_pair(slot.trail, trail_vel), bodies[slot.player], 30);
        if (step.kind == 0 || step.kind == 1) {
            step.player = slot.player;
            steps.push_back(step);
        }
    }
    return steps;
}

Vec3 turn_towards(const Vec3& from, const Vec3& to, double t) {
    const double omega = fmath::acos(clamp(dot(from, to), -1.0, 1.0));
    if (omega < 1e-6) return to;
    const double s = fmath::sin(omega);
    // Nearly opposite vectors define no plane and would make the weights below divide by almost
    // zero, so the turn goes through a horizontal perpendicular instead.
    if (s < 1e-6) {
        const Vec3 p = unit(Vec3{-from[2], 0, from[0]});
        return unit(add(scale(from, fmath::cos(t * omega)), scale(p, fmath::sin(t * omega))));
    }
    const double a = fmath::sin((1 - t) * omega), b = fmath::sin(t * omega);
    const Vec3 x{from[0] * a / s, from[1] * a / s, from[2] * a / s};
    const Vec3 y{to[0] * b / s, to[1] * b / s, to[2] * b / s};
    return unit(add(x, y));
}

// The offset to the goal serves directly as the wanted velocity, so the approach slows once the
// goal is within `speed` units. Both the speed and its change per tick are limited, the second to
// accel / 24.
std::pair<Vec3, Vec3> glide(const Vec3& pos, const Vec3& vel, const Vec3& goal_pos, const Vec3& goal_offset,
                            double speed, double accel) {
    const Vec3 d = add(sub(goal_pos, pos), goal_offset);
    Vec3 w = d;
    const double l = len(d);
    if (l > speed) w = scale(d, speed / l);
    const Vec3 dv = sub(w, vel);
    const double lv = len(dv);
    const double step = accel / 24;
    if (lv > step) w = add(vel, Vec3{dv[0] * step / lv, dv[1] * step / lv, dv[2] * step / lv});
    return {add(pos, scale(w, 0.041666666666666664)), w};
}

Index attack_next(Index list) {
    // 18 starts nothing in select. Leaving it leads to 2 here and to 1 in defence_next, which
    // select follows with 3 and 5.
    static constexpr Index table[19] = {2, 2, 2, 3, 3, 6, 6, 18, 18, 18, 7, 6, 18, 18, 18, 18, 18, 18, 2};
    return list > 18 ? 18 : table[list];
}

Index defence_next(Index list) {
    static constexpr Index table[19] = {1, 1, 1, 4, 4, 5, 4, 18, 18, 18, 4, 8, 18, 18, 18, 18, 18, 18, 1};
    return list > 18 ? 18 : table[list];
}

}  // namespace zvk_sim::formation
