// The state text of a match, written straight into the hash writer: field
// order, names and number forms are the contract between online peers.
#include <string>

#include "zvk_sim/text_writer.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_sim::world {

namespace {

using text::Writer;

void put(Writer& w, std::uint64_t v) { w.u(v); }
void put(Writer& w, std::uint32_t v) { w.u(v); }
void put(Writer& w, std::uint8_t v) { w.u(v); }
void put(Writer& w, std::int32_t v) { w.i(v); }
void put(Writer& w, bool v) { w.b(v); }
void put(Writer& w, double v) { w.f64(v); }
void put(Writer& w, float v) { w.f32(v); }

template <class T, std::size_t N>
void put(Writer& w, const std::array<T, N>& a);
template <class T>
void put(Writer& w, const std::vector<T>& v);
template <class T>
void put(Writer& w, const std::optional<T>& o);
template <class A, class B>
void put(Writer& w, const std::pair<A, B>& p);
void put(Writer& w, const std::vector<bool>& v);

// Every record writer, declared before the list and option writers use them.
void put(Writer& w, const Command&);
void put(Writer& w, const Player&);
void put(Writer& w, const FlightKind&);
void put(Writer& w, const Flight&);
void put(Writer& w, const KickOff&);
void put(Writer& w, const CarrierState&);
void put(Writer& w, const ShotPlan&);
void put(Writer& w, const SpecialRun&);
void put(Writer& w, const passing::PassAi&);
void put(Writer& w, const passing::PassPlan&);
void put(Writer& w, const keeper::Settle&);
void put(Writer& w, const tackle::TeamTackle&);
void put(Writer& w, const evade::Evade&);
void put(Writer& w, const evade::Probs&);
void put(Writer& w, const handling::Call&);
void put(Writer& w, const human::Input&);
void put(Writer& w, const human::Throw&);
void put(Writer& w, const human::State&);
void put(Writer& w, const rammet::Move&);
void put(Writer& w, const formation::Frame&);
void put(Writer& w, const formation::Slot&);
void put(Writer& w, const formation::Runner&);
void put(Writer& w, const approach::Approach&);
void put(Writer& w, const approach::History&);
void put(Writer& w, const Team&);
void put(Writer& w, const rammet::Rammet&);
void put(Writer& w, const powerbar::PowerBar&);
void put(Writer& w, const formation::Team&);
void put(Writer& w, const seeker::Whisket&);
void put(Writer& w, const race::Distances&);
void put(Writer& w, const race::SeekerPad&);
void put(Writer& w, race::Mode);
void put(Writer& w, const race::Seeker&);
void put(Writer& w, const race::Brain&);
void put(Writer& w, const race::Race&);

template <class T, std::size_t N>
void put(Writer& w, const std::array<T, N>& a) {
    w.list_begin();
    for (const T& x : a) {
        w.item();
        put(w, x);
    }
    w.list_end();
}

template <class T>
void put(Writer& w, const std::vector<T>& v) {
    w.list_begin();
    for (const T& x : v) {
        w.item();
        put(w, x);
    }
    w.list_end();
}

void put(Writer& w, const std::vector<bool>& v) {
    w.list_begin();
    for (bool x : v) {
        w.item();
        w.b(x);
    }
    w.list_end();
}

template <class T>
void put(Writer& w, const std::optional<T>& o) {
    if (!o) {
        w.none();
        return;
    }
    w.some_begin();
    put(w, *o);
    w.some_end();
}

template <class A, class B>
void put(Writer& w, const std::pair<A, B>& p) {
    w.tuple_begin();
    w.item();
    put(w, p.first);
    w.item();
    put(w, p.second);
    w.tuple_end();
}

// A record field: its name, then its value.
template <class T>
void field(Writer& w, std::string_view name, const T& value) {
    w.field(name);
    put(w, value);
}

std::string_view role_name(Role r) {
    switch (r) {
        case Role::Keeper: return "Keeper";
        case Role::Chaser: return "Chaser";
        case Role::Beater: return "Beater";
        case Role::Seeker: return "Seeker";
    }
    return "Chaser";
}

void put(Writer& w, const Command& c) {
    w.begin("Command");
    field(w, "start", c.start);
    field(w, "end", c.end);
    field(w, "from", c.from);
    field(w, "from_vel", c.from_vel);
    field(w, "to", c.to);
    field(w, "to_vel", c.to_vel);
    w.end();
}

void put(Writer& w, const Player& p) {
    w.begin("Player");
    field(w, "team", p.team);
    w.field("role");
    w.raw(role_name(p.role));
    field(w, "pos", p.pos);
    field(w, "vel", p.vel);
    field(w, "fwd", p.fwd);
    field(w, "prev_vel", p.prev_vel);
    field(w, "cmd", p.cmd);
    field(w, "queue", p.queue);
    field(w, "present", p.present);
    field(w, "knocked", p.knocked);
    w.end();
}

void put(Writer& w, const FlightKind& k) {
    if (const auto* v = std::get_if<flight::Pass>(&k)) {
        w.begin("Pass");
        field(w, "receiver", v->receiver);
    } else if (const auto* v = std::get_if<flight::Shot>(&k)) {
        w.begin("Shot");
        field(w, "hoop", v->hoop);
        field(w, "team", v->team);
    } else if (const auto* v = std::get_if<flight::Take>(&k)) {
        w.begin("Take");
        field(w, "player", v->player);
    } else if (const auto* v = std::get_if<flight::Drop>(&k)) {
        w.begin("Drop");
        field(w, "team", v->team);
        field(w, "vel", v->vel);
    } else if (const auto* v = std::get_if<flight::Tackle>(&k)) {
        w.begin("Tackle");
        field(w, "victim", v->victim);
        field(w, "tackler", v->tackler);
    } else if (const auto* v = std::get_if<flight::Loose>(&k)) {
        w.begin("Loose");
        field(w, "vel", v->vel);
    } else {
        w.begin("Toss");
        field(w, "player", std::get<flight::Toss>(k).player);
    }
    w.end();
}

void put(Writer& w, const Flight& f) {
    w.begin("Flight");
    field(w, "flat", f.flat);
    field(w, "kind", f.kind);
    field(w, "start_tick", f.start_tick);
    field(w, "end_tick", f.end_tick);
    field(w, "from", f.from);
    field(w, "to", f.to);
    w.end();
}

void put(Writer& w, const KickOff& k) {
    w.begin("KickOff");
    field(w, "start", k.start);
    field(w, "toss", k.toss);
    field(w, "kick", k.kick);
    field(w, "engaged", k.engaged);
    field(w, "pushed", k.pushed);
    field(w, "window", k.window);
    w.end();
}

void put(Writer& w, const CarrierState& s) {
    if (const auto* v = std::get_if<carrier::Possession>(&s)) {
        w.begin("Possession");
        field(w, "timer", v->timer);
        field(w, "sub", v->sub);
    } else if (const auto* v = std::get_if<carrier::Pass>(&s)) {
        w.begin("Pass");
        field(w, "timer", v->timer);
        field(w, "dir", v->dir);
    } else if (std::holds_alternative<carrier::Weave>(s)) {
        w.begin("Weave");
    } else {
        w.begin("RammetWeave");
        field(w, "n", std::get<carrier::RammetWeave>(s).n);
    }
    w.end();
}

void put(Writer& w, const ShotPlan& s) {
    w.begin("ShotPlan");
    field(w, "left", s.left);
    field(w, "total", s.total);
    field(w, "hoop", s.hoop);
    field(w, "power", s.power);
    w.end();
}

void put(Writer& w, const SpecialRun& s) {
    w.begin("SpecialRun");
    field(w, "left", s.left);
    field(w, "near", s.near);
    field(w, "latch", s.latch);
    field(w, "lunged", s.lunged);
    field(w, "ai", s.ai);
    w.end();
}

void put(Writer& w, const passing::PassAi& a) {
    w.begin("PassAi");
    field(w, "pass_number_base", a.pass_number_base);
    field(w, "pass_number_range", a.pass_number_range);
    field(w, "pass_out_base", a.pass_out_base);
    field(w, "pass_out_range", a.pass_out_range);
    field(w, "pass_out_base_gp", a.pass_out_base_gp);
    field(w, "pass_out_range_gp", a.pass_out_range_gp);
    field(w, "prob_super_passing_mode", a.prob_super_passing_mode);
    field(w, "combo_prob", a.combo_prob);
    field(w, "combo_min_chain", a.combo_min_chain);
    field(w, "combo_range_chain", a.combo_range_chain);
    field(w, "pass_in_front_dist", a.pass_in_front_dist);
    field(w, "prob_direct_pass", a.prob_direct_pass);
    field(w, "prob_throw", a.prob_throw);
    field(w, "volley_prob", a.volley_prob);
    field(w, "wind_up_base", a.wind_up_base);
    w.end();
}

void put(Writer& w, const passing::PassPlan& p) {
    w.begin("PassPlan");
    field(w, "passes_left", p.passes_left);
    field(w, "super_passing", p.super_passing);
    field(w, "hold", p.hold);
    field(w, "combo_left", p.combo_left);
    w.end();
}

void put(Writer& w, const keeper::Settle& s) {
    w.begin("Settle");
    field(w, "settled", s.settled);
    field(w, "chosen", s.chosen);
    field(w, "count", s.count);
    w.end();
}

void put(Writer& w, const tackle::TeamTackle& t) {
    w.begin("TeamTackle");
    field(w, "recharge", t.recharge);
    field(w, "stun", t.stun);
    field(w, "lunge", t.lunge);
    field(w, "dodging", t.dodging);
    field(w, "dodge_cool", t.dodge_cool);
    field(w, "acc", t.acc);
    field(w, "lunge_disp", t.lunge_disp);
    field(w, "knock_back", t.knock_back);
    w.end();
}

std::string_view mode_name(evade::Mode m) {
    switch (m) {
        case evade::Mode::None: return "None";
        case evade::Mode::Loop: return "Loop";
        case evade::Mode::Weave: return "Weave";
        case evade::Mode::Dodge: return "Dodge";
        case evade::Mode::Spin: return "Spin";
    }
    return "None";
}

void put(Writer& w, const evade::Evade& e) {
    w.begin("Evade");
    w.field("mode");
    w.raw(mode_name(e.mode));
    w.field("prev");
    w.raw(mode_name(e.prev));
    field(w, "counter", e.counter);
    field(w, "sign", e.sign);
    field(w, "behind", e.behind);
    field(w, "leg", e.leg);
    w.end();
}

void put(Writer& w, const evade::Probs& p) {
    w.begin("Probs");
    field(w, "spin", p.spin);
    field(w, "weave", p.weave);
    field(w, "dodge", p.dodge);
    field(w, "roll", p.roll);
    field(w, "loop_", p.loop_);
    w.end();
}

void put(Writer& w, const handling::Call& c) {
    w.begin("Call");
    field(w, "stick", c.stick);
    field(w, "target", c.target);
    field(w, "holds_ball", c.holds_ball);
    field(w, "ai", c.ai);
    field(w, "stun", c.stun);
    field(w, "y_target", c.y_target);
    field(w, "gain", c.gain);
    field(w, "rope", c.rope);
    w.end();
}

void put(Writer& w, const human::Input& in) {
    w.begin("Input");
    field(w, "stick", in.stick);
    field(w, "stick2", in.stick2);
    field(w, "raw", in.raw);
    field(w, "action_pressed", in.action_pressed);
    field(w, "action_held", in.action_held);
    field(w, "shoot_pressed", in.shoot_pressed);
    field(w, "shoot_held", in.shoot_held);
    field(w, "special", in.special);
    field(w, "boost_pressed", in.boost_pressed);
    field(w, "boost_held", in.boost_held);
    field(w, "dodge_pressed", in.dodge_pressed);
    field(w, "special_pressed", in.special_pressed);
    field(w, "special_held", in.special_held);
    field(w, "combo_left_pressed", in.combo_left_pressed);
    field(w, "combo_left_held", in.combo_left_held);
    field(w, "combo_right_pressed", in.combo_right_pressed);
    field(w, "combo_right_held", in.combo_right_held);
    field(w, "uber_pressed", in.uber_pressed);
    w.end();
}

void put(Writer& w, const human::Throw& t) {
    w.begin("Throw");
    field(w, "shot", t.shot);
    field(w, "began_as_shot", t.began_as_shot);
    field(w, "count", t.count);
    field(w, "after", t.after);
    field(w, "dir", t.dir);
    field(w, "started", t.started);
    field(w, "in_cone", t.in_cone);
    field(w, "done", t.done);
    field(w, "combo", t.combo);
    w.end();
}

void put(Writer& w, const human::State& s) {
    if (const auto* a = std::get_if<human::Attack>(&s)) {
        w.begin("Attack");
        w.field("sub");
        if (const auto* t = std::get_if<human::Throw>(&a->sub)) {
            w.raw("Throw(");
            put(w, *t);
            w.raw(")");
        } else {
            w.raw("Carry");
        }
        field(w, "armed", a->armed);
        w.end();
    } else if (const auto* d = std::get_if<human::Defend>(&s)) {
        w.begin("Defend");
        w.field("sub");
        w.raw(d->sub == human::DefendSub::Chase ? "Chase" : d->sub == human::DefendSub::Summon ? "Summon" : "Steer");
        w.end();
    } else {
        w.raw("Loose");
    }
}

void put(Writer& w, const rammet::Move& m) {
    w.begin("Move");
    field(w, "summoner", m.summoner);
    field(w, "tick", m.tick);
    field(w, "flying", m.flying);
    field(w, "from", m.from);
    field(w, "ramp", m.ramp);
    field(w, "since", m.since);
    field(w, "guided", m.guided);
    field(w, "guided_total", m.guided_total);
    field(w, "launch", m.launch);
    field(w, "human", m.human);
    field(w, "ai_homing", m.ai_homing);
    w.end();
}

void put(Writer& w, const formation::Frame& f) {
    w.begin("Frame");
    field(w, "cap", f.cap);
    field(w, "pos", f.pos);
    field(w, "vel", f.vel);
    w.end();
}

void put(Writer& w, const formation::Slot& s) {
    w.begin("Slot");
    field(w, "active", s.active);
    field(w, "side", s.side);
    field(w, "player", s.player);
    field(w, "reference", s.reference);
    field(w, "done", s.done);
    w.field("formotion");
    if (s.formotion) {
        w.some_begin();
        w.raw(s.formotion->text);
        w.some_end();
    } else {
        w.none();
    }
    field(w, "waypoint", s.waypoint);
    field(w, "tick", s.tick);
    field(w, "seg_start", s.seg_start);
    field(w, "seg_end", s.seg_end);
    field(w, "n", s.n);
    field(w, "a", s.a);
    field(w, "b", s.b);
    field(w, "start", s.start);
    field(w, "end", s.end);
    field(w, "frame", s.frame);
    field(w, "trail", s.trail);
    w.end();
}

void put(Writer& w, const formation::Runner& r) {
    w.begin("Runner");
    field(w, "slot", r.slot);
    field(w, "cap", r.cap);
    field(w, "turn", r.turn);
    w.end();
}

void put(Writer& w, const approach::Approach& a) {
    w.begin("Approach");
    field(w, "phase", a.phase);
    field(w, "kind", a.kind);
    field(w, "run", a.run);
    field(w, "near", a.near);
    field(w, "runner", a.runner);
    field(w, "key", a.key);
    w.end();
}

void put(Writer& w, const approach::History& h) {
    w.begin("History");
    field(w, "entries", h.entries);
    field(w, "head", h.head);
    w.end();
}

void put(Writer& w, const Team& t) {
    w.begin("Team");
    field(w, "index", t.index);
    field(w, "keeper", t.keeper);
    field(w, "chasers", t.chasers);
    field(w, "beaters", t.beaters);
    field(w, "seeker", t.seeker);
    field(w, "ai", t.ai);
    field(w, "plan", t.plan);
    field(w, "pass_cone", t.pass_cone);
    field(w, "other_team_catch_mod", t.other_team_catch_mod);
    field(w, "this_team_catch_mod", t.this_team_catch_mod);
    field(w, "chaser_speed", t.chaser_speed);
    field(w, "keeper_speed", t.keeper_speed);
    field(w, "shooting_skill", t.shooting_skill);
    field(w, "keeper_mode", t.keeper_mode);
    field(w, "combo_chain", t.combo_chain);
    field(w, "pass_increment", t.pass_increment);
    field(w, "combo_bar_multiplier", t.combo_bar_multiplier);
    field(w, "lock", t.lock);
    field(w, "receiver", t.receiver);
    field(w, "target", t.target);
    field(w, "flight", t.flight);
    field(w, "in_cone", t.in_cone);
    field(w, "pass_target", t.pass_target);
    field(w, "state", t.state);
    field(w, "shot", t.shot);
    field(w, "settle", t.settle);
    field(w, "keeper_cmd", t.keeper_cmd);
    field(w, "keeper_run", t.keeper_run);
    field(w, "guard_cmd", t.guard_cmd);
    field(w, "dir_override", t.dir_override);
    field(w, "tackle", t.tackle);
    field(w, "lunge_cone", t.lunge_cone);
    field(w, "active", t.active);
    field(w, "press", t.press);
    field(w, "evade", t.evade);
    field(w, "evade_probs", t.evade_probs);
    field(w, "call", t.call);
    field(w, "score", t.score);
    field(w, "human", t.human);
    field(w, "input", t.input);
    field(w, "human_state", t.human_state);
    field(w, "boost_hold", t.boost_hold);
    field(w, "rammet", t.rammet);
    field(w, "beater_modes", t.beater_modes);
    field(w, "beater_runners", t.beater_runners);
    field(w, "block_count", t.block_count);
    field(w, "block_point", t.block_point);
    field(w, "hit", t.hit);
    field(w, "defence", t.defence);
    field(w, "rammet_hits", t.rammet_hits);
    field(w, "special_moves", t.special_moves);
    field(w, "uber_penalty", t.uber_penalty);
    field(w, "special_shoot_weight", t.special_shoot_weight);
    field(w, "uber_weight", t.uber_weight);
    field(w, "c1", t.c1);
    field(w, "special_tackle", t.special_tackle);
    field(w, "approach", t.approach);
    field(w, "history", t.history);
    field(w, "tweak_ai_def", t.tweak_ai_def);
    w.end();
}

std::string_view rammet_state_name(rammet::State s) {
    switch (s) {
        case rammet::State::Idle: return "Idle";
        case rammet::State::Ready: return "Ready";
        case rammet::State::Summoned: return "Summoned";
        case rammet::State::Flying: return "Flying";
    }
    return "Idle";
}

void put(Writer& w, const rammet::Rammet& r) {
    w.begin("Rammet");
    field(w, "pos", r.pos);
    field(w, "vel", r.vel);
    w.field("state");
    w.raw(rammet_state_name(r.state));
    field(w, "runner", r.runner);
    field(w, "cmd", r.cmd);
    field(w, "idle_after", r.idle_after);
    field(w, "present", r.present);
    w.end();
}

void put(Writer& w, const powerbar::PowerBar& p) {
    w.begin("PowerBar");
    field(w, "main", p.main);
    field(w, "total", p.total);
    field(w, "sub", p.sub);
    field(w, "pots", p.pots);
    field(w, "unlocked", p.unlocked);
    field(w, "uber", p.uber);
    field(w, "seeker_game", p.seeker_game);
    w.end();
}

void put(Writer& w, const formation::Team& f) {
    w.tuple_begin();
    w.item();
    put(w, f.list);
    w.item();
    put(w, f.next);
    w.item();
    put(w, f.active);
    w.item();
    put(w, f.slots);
    w.tuple_end();
}

void put(Writer& w, const seeker::Whisket& k) {
    w.begin("Whisket");
    field(w, "param", k.param);
    field(w, "pos", k.pos);
    field(w, "vel", k.vel);
    field(w, "facing", k.facing);
    field(w, "pace", k.pace);
    w.end();
}

void put(Writer& w, const race::Distances& d) {
    w.begin("Distances");
    field(w, "whisket", d.whisket);
    field(w, "opponent", d.opponent);
    field(w, "lead", d.lead);
    field(w, "lead_change", d.lead_change);
    field(w, "own", d.own);
    field(w, "opp", d.opp);
    w.end();
}

void put(Writer& w, const race::SeekerPad& p) {
    w.begin("SeekerPad");
    field(w, "stick", p.stick);
    field(w, "boost_held", p.boost_held);
    field(w, "boost_pressed", p.boost_pressed);
    field(w, "grab_held", p.grab_held);
    w.end();
}

void put(Writer& w, race::Mode m) { w.raw(race::mode_name(m)); }

void put(Writer& w, const race::Seeker& s) {
    w.begin("Seeker");
    field(w, "ai", s.ai);
    field(w, "param", s.param);
    field(w, "pos", s.pos);
    field(w, "vel", s.vel);
    field(w, "heading", s.heading);
    field(w, "offset", s.offset);
    field(w, "up", s.up);
    field(w, "intro", s.intro);
    field(w, "mode", s.mode);
    field(w, "dist", s.dist);
    field(w, "opp_nearer", s.opp_nearer);
    field(w, "level", s.level);
    field(w, "shown", s.shown);
    field(w, "boosting", s.boosting);
    field(w, "wants_boost", s.wants_boost);
    field(w, "more_boost", s.more_boost);
    field(w, "speed", s.speed);
    field(w, "target", s.target);
    field(w, "boost_wait", s.boost_wait);
    field(w, "boost_wait_t", s.boost_wait_t);
    field(w, "grab_allowed", s.grab_allowed);
    field(w, "bumped", s.bumped);
    field(w, "hit", s.hit);
    field(w, "hit_t", s.hit_t);
    field(w, "defense_t", s.defense_t);
    field(w, "ignore_t", s.ignore_t);
    field(w, "stick", s.stick);
    field(w, "tackle", s.tackle);
    field(w, "tackle_landed", s.tackle_landed);
    field(w, "pad", s.pad);
    field(w, "turn", s.turn);
    field(w, "grab", s.grab);
    field(w, "stance", s.stance);
    w.end();
}

void put(Writer& w, const race::Brain& b) {
    w.begin("Brain");
    field(w, "timer", b.timer);
    field(w, "keep_distance", b.keep_distance);
    field(w, "keep_flag", b.keep_flag);
    field(w, "always", b.always);
    field(w, "last_stick", b.last_stick);
    field(w, "stick_hold", b.stick_hold);
    field(w, "grab_ticks", b.grab_ticks);
    w.end();
}

void put(Writer& w, const race::Race& r) {
    w.tuple_begin();
    w.item();
    put(w, r.whisket);
    w.item();
    put(w, r.seekers);
    w.item();
    put(w, r.ticks);
    w.item();
    put(w, r.clock);
    w.item();
    put(w, r.brains);
    w.item();
    put(w, r.caught);
    w.tuple_end();
}

void write_state(Writer& w, const Match& m) {
    w.u(m.tick);
    w.raw(" ");
    w.begin("Rand");
    field(w, "state", m.rand.state);
    w.end();
    w.raw(" ");
    put(w, m.players);
    w.raw(" ");
    put(w, m.teams);
    w.raw(" ");

    w.tuple_begin();
    w.item();
    put(w, m.holder);
    w.item();
    put(w, m.last_team);
    w.item();
    put(w, m.ball_pos);
    w.item();
    put(w, m.ball_vel);
    w.item();
    put(w, m.flight);
    w.item();
    put(w, m.finished);
    w.tuple_end();
    w.raw(" ");

    w.tuple_begin();
    w.item();
    put(w, m.pickup_armed);
    w.item();
    put(w, m.keeper_side);
    w.item();
    put(w, m.weave_phase);
    w.item();
    put(w, m.block_offset);
    w.item();
    put(w, m.spline_cursor);
    w.tuple_end();
    w.raw(" ");

    put(w, m.rammets);
    w.raw(" ");
    put(w, m.power_bar);
    w.raw(" ");
    put(w, m.kick_off);
    w.raw(" ");

    w.tuple_begin();
    w.item();
    put(w, m.challenge_dir);
    w.item();
    put(w, m.defence_length);
    w.item();
    put(w, m.rammet_target);
    w.tuple_end();
    w.raw(" ");

    w.tuple_begin();
    w.item();
    put(w, m.height_graph.wave_phase);
    w.item();
    put(w, m.height_graph.wave_rate);
    w.tuple_end();
    w.raw(" ");

    put(w, m.formations);
    w.raw(" ");
    put(w, m.race);
}

}  // namespace

std::uint64_t Match::checksum() const {
    Writer w;
    write_state(w, *this);
    return w.hash();
}

std::string Match::state_text() const {
    std::string out;
    Writer w(&out);
    write_state(w, *this);
    return out;
}

}  // namespace zvk_sim::world
