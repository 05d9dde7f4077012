// The state text of a match, fed straight into the hash: field order, names
// and number forms are the contract between online peers. Each record's
// constant text (its name, the field names and the punctuation between
// them) goes to the sink as one piece per gap between values.
#include <string>

#include "zvk_sim/text_writer.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_sim::world {

namespace {

// A sink O travels by value: add and the text functions return the sink as it stands after the new
// text, so the caller has to take the result over, as in o = put(...). Dropping it would lose that
// text for a sink that keeps its hash in itself. A field of an integer type with no overload here,
// such as std::int64_t, converts equally well to several of them and does not compile, so a new
// width needs its own overload.
template <class O>
O put(O o, std::uint64_t v) {
    return text::u(o, v);
}
template <class O>
O put(O o, std::uint32_t v) {
    return text::u(o, v);
}
// Without this overload a byte would promote to int and go out through text::i.
template <class O>
O put(O o, std::uint8_t v) {
    return text::u(o, v);
}
template <class O>
O put(O o, std::int32_t v) {
    return text::i(o, v);
}
// Without this overload a bool would promote to int and go out through text::i. A raw pointer also
// converts to bool, so passing one by mistake would compile and write just whether it is null.
template <class O>
O put(O o, bool v) {
    return text::b(o, v);
}
template <class O>
O put(O o, double v) {
    return text::f64(o, v);
}
// Keeps a float from promoting silently to the double overload, so it is written by f32 in its own
// precision.
template <class O>
O put(O o, float v) {
    return text::f32(o, v);
}

// The container writers are declared ahead of their bodies because they nest: an array may hold
// options, and an option a pair or a list. Inside a template, ordinary lookup finds just the
// overloads declared before that body, and argument-dependent lookup does not reach into this
// unnamed namespace. A new record type therefore needs a declaration in the list below, or a
// container of it will not compile.
template <class O, class T, std::size_t N>
O put(O o, const std::array<T, N>& a);
template <class O, class T>
O put(O o, const std::vector<T>& v);
template <class O, class T>
O put(O o, const std::optional<T>& v);
template <class O, class A, class B>
O put(O o, const std::pair<A, B>& p);
// More specialised than the vector<T> writer, so overload resolution prefers it; declared here so
// that the array writer's body sees it too.
template <class O>
O put(O o, const std::vector<bool>& v);

// Every record writer, declared before the list and option writers use them.
template <class O>
O put(O o, const Command&);
template <class O>
O put(O o, const Player&);
template <class O>
O put(O o, const FlightKind&);
template <class O>
O put(O o, const Flight&);
template <class O>
O put(O o, const KickOff&);
template <class O>
O put(O o, const CarrierState&);
template <class O>
O put(O o, const ShotPlan&);
template <class O>
O put(O o, const SpecialRun&);
template <class O>
O put(O o, const passing::PassAi&);
template <class O>
O put(O o, const passing::PassPlan&);
template <class O>
O put(O o, const keeper::Settle&);
template <class O>
O put(O o, const tackle::TeamTackle&);
template <class O>
O put(O o, const evade::Evade&);
template <class O>
O put(O o, const evade::Probs&);
template <class O>
O put(O o, const handling::Call&);
template <class O>
O put(O o, const human::Input&);
template <class O>
O put(O o, const human::Throw&);
template <class O>
O put(O o, const human::State&);
template <class O>
O put(O o, const rammet::Move&);
template <class O>
O put(O o, const formation::Frame&);
template <class O>
O put(O o, const formation::Slot&);
template <class O>
O put(O o, const formation::Runner&);
template <class O>
O put(O o, const approach::Approach&);
template <class O>
O put(O o, const approach::History&);
template <class O>
O put(O o, const Team&);
template <class O>
O put(O o, const rammet::Rammet&);
template <class O>
O put(O o, const powerbar::PowerBar&);
template <class O>
O put(O o, const formation::Team&);
template <class O>
O put(O o, const seeker::Whisket&);
template <class O>
O put(O o, const race::Distances&);
template <class O>
O put(O o, const race::SeekerPad&);
template <class O>
O put(O o, race::Mode);
template <class O>
O put(O o, const race::Seeker&);
template <class O>
O put(O o, const race::Brain&);
template <class O>
O put(O o, const race::Race&);

// The separator goes in front of each element but the first, so a, b and c come out as [a, b, c].
// The conditional yields the sink either untouched or with the comma added, and put carries on
// from there.
template <class O, class T, std::size_t N>
O put(O o, const std::array<T, N>& a) {
    o = o.add("[");
    for (std::size_t k = 0; k < N; ++k) o = put(k == 0 ? o : o.add(", "), a[k]);
    return o.add("]");
}

// Has the same form as the array writer, so moving a field between the two types leaves its text
// alone. The length is not written as a number, and an empty list gives [].
template <class O, class T>
O put(O o, const std::vector<T>& v) {
    o = o.add("[");
    for (std::size_t k = 0; k < v.size(); ++k) o = put(k == 0 ? o : o.add(", "), v[k]);
    return o.add("]");
}

// vector<bool> stores packed bits and may hand back a proxy instead of a bool, so each element
// goes straight to text::b. The brackets and commas match the other lists.
template <class O>
O put(O o, const std::vector<bool>& v) {
    o = o.add("[");
    for (std::size_t k = 0; k < v.size(); ++k) o = text::b(k == 0 ? o : o.add(", "), v[k]);
    return o.add("]");
}

// An absent value is still written, as None, so the field keeps its place and cannot be mistaken
// for one holding zero. An option holding the list a, b gives Some([a, b]).
template <class O, class T>
O put(O o, const std::optional<T>& v) {
    if (!v) return o.add("None");
    return put(o.add("Some("), *v).add(")");
}

template <class O, class A, class B>
O put(O o, const std::pair<A, B>& p) {
    o = put(o.add("("), p.first);
    o = put(o.add(", "), p.second);
    return o.add(")");
}

// Roles are written by name, so renumbering the enum leaves the text alone. The switch has no
// default, which lets a compiler with switch warnings point out an unhandled enumerator; the
// return after it covers a value outside the enum, which reads as Chaser.
std::string_view role_name(Role r) {
    switch (r) {
        case Role::Keeper: return "Keeper";
        case Role::Chaser: return "Chaser";
        case Role::Beater: return "Beater";
        case Role::Seeker: return "Seeker";
    }
    return "Chaser";
}

// Each step nests two calls: add appends the label and returns the sink, then put appends the
// value to that sink, so the label comes first. The record's name and opening brace ride on the
// first label, so a field placed before start would have to take over that text.
template <class O>
O put(O o, const Command& c) {
    o = put(o.add("Command { start: "), c.start);
    o = put(o.add(", end: "), c.end);
    o = put(o.add(", from: "), c.from);
    o = put(o.add(", from_vel: "), c.from_vel);
    o = put(o.add(", to: "), c.to);
    o = put(o.add(", to_vel: "), c.to_vel);
    return o.add(" }");
}

// A player is written in full whatever present says, so the players after it do not shift in the
// list when one is absent.
template <class O>
O put(O o, const Player& p) {
    o = put(o.add("Player { team: "), p.team);
    o = o.add(", role: ").add(role_name(p.role));
    o = put(o.add(", pos: "), p.pos);
    o = put(o.add(", vel: "), p.vel);
    o = put(o.add(", fwd: "), p.fwd);
    o = put(o.add(", prev_vel: "), p.prev_vel);
    o = put(o.add(", cmd: "), p.cmd);
    o = put(o.add(", queue: "), p.queue);
    o = put(o.add(", present: "), p.present);
    o = put(o.add(", knocked: "), p.knocked);
    return o.add(" }");
}

// Each alternative writes its name and fields but leaves the brace open, and the shared return
// closes it. The last branch calls std::get without a test, relying on Toss being the one
// alternative left; a new alternative without a branch of its own would throw
// std::bad_variant_access here at run time and still compile.
template <class O>
O put(O o, const FlightKind& k) {
    if (const auto* v = std::get_if<flight::Pass>(&k)) {
        o = put(o.add("Pass { receiver: "), v->receiver);
    } else if (const auto* v = std::get_if<flight::Shot>(&k)) {
        o = put(o.add("Shot { hoop: "), v->hoop);
        o = put(o.add(", team: "), v->team);
    } else if (const auto* v = std::get_if<flight::Take>(&k)) {
        o = put(o.add("Take { player: "), v->player);
    } else if (const auto* v = std::get_if<flight::Drop>(&k)) {
        o = put(o.add("Drop { team: "), v->team);
        o = put(o.add(", vel: "), v->vel);
    } else if (const auto* v = std::get_if<flight::Tackle>(&k)) {
        o = put(o.add("Tackle { victim: "), v->victim);
        o = put(o.add(", tackler: "), v->tackler);
    } else if (const auto* v = std::get_if<flight::Loose>(&k)) {
        o = put(o.add("Loose { vel: "), v->vel);
    } else {
        o = put(o.add("Toss { player: "), std::get<flight::Toss>(k).player);
    }
    return o.add(" }");
}

template <class O>
O put(O o, const Flight& f) {
    o = put(o.add("Flight { flat: "), f.flat);
    o = put(o.add(", kind: "), f.kind);
    o = put(o.add(", start_tick: "), f.start_tick);
    o = put(o.add(", end_tick: "), f.end_tick);
    o = put(o.add(", from: "), f.from);
    o = put(o.add(", to: "), f.to);
    return o.add(" }");
}

template <class O>
O put(O o, const KickOff& k) {
    o = put(o.add("KickOff { start: "), k.start);
    o = put(o.add(", toss: "), k.toss);
    o = put(o.add(", kick: "), k.kick);
    o = put(o.add(", engaged: "), k.engaged);
    o = put(o.add(", pushed: "), k.pushed);
    o = put(o.add(", window: "), k.window);
    return o.add(" }");
}

// Each branch returns by itself because the closing text differs: Weave has no fields and is
// written as a bare name without braces. The final std::get relies on RammetWeave being the one
// alternative left and throws if it is not.
template <class O>
O put(O o, const CarrierState& s) {
    if (const auto* v = std::get_if<carrier::Possession>(&s)) {
        o = put(o.add("Possession { timer: "), v->timer);
        return put(o.add(", sub: "), v->sub).add(" }");
    }
    if (const auto* v = std::get_if<carrier::Pass>(&s)) {
        o = put(o.add("Pass { timer: "), v->timer);
        return put(o.add(", dir: "), v->dir).add(" }");
    }
    if (std::holds_alternative<carrier::Weave>(s)) return o.add("Weave");
    return put(o.add("RammetWeave { n: "), std::get<carrier::RammetWeave>(s).n).add(" }");
}

template <class O>
O put(O o, const ShotPlan& s) {
    o = put(o.add("ShotPlan { left: "), s.left);
    o = put(o.add(", total: "), s.total);
    o = put(o.add(", hoop: "), s.hoop);
    o = put(o.add(", power: "), s.power);
    return o.add(" }");
}

template <class O>
O put(O o, const SpecialRun& s) {
    o = put(o.add("SpecialRun { left: "), s.left);
    o = put(o.add(", near: "), s.near);
    o = put(o.add(", latch: "), s.latch);
    o = put(o.add(", lunged: "), s.lunged);
    o = put(o.add(", ai: "), s.ai);
    return o.add(" }");
}

// These values go into the text along with the rest of the match, so peers that hold different
// ones disagree on the checksum even before the difference changes any play.
template <class O>
O put(O o, const passing::PassAi& a) {
    o = put(o.add("PassAi { pass_number_base: "), a.pass_number_base);
    o = put(o.add(", pass_number_range: "), a.pass_number_range);
    o = put(o.add(", pass_out_base: "), a.pass_out_base);
    o = put(o.add(", pass_out_range: "), a.pass_out_range);
    o = put(o.add(", pass_out_base_gp: "), a.pass_out_base_gp);
    o = put(o.add(", pass_out_range_gp: "), a.pass_out_range_gp);
    o = put(o.add(", prob_super_passing_mode: "), a.prob_super_passing_mode);
    o = put(o.add(", combo_prob: "), a.combo_prob);
    o = put(o.add(", combo_min_chain: "), a.combo_min_chain);
    o = put(o.add(", combo_range_chain: "), a.combo_range_chain);
    o = put(o.add(", pass_in_front_dist: "), a.pass_in_front_dist);
    o = put(o.add(", prob_direct_pass: "), a.prob_direct_pass);
    o = put(o.add(", prob_throw: "), a.prob_throw);
    o = put(o.add(", volley_prob: "), a.volley_prob);
    o = put(o.add(", wind_up_base: "), a.wind_up_base);
    return o.add(" }");
}

template <class O>
O put(O o, const passing::PassPlan& p) {
    o = put(o.add("PassPlan { passes_left: "), p.passes_left);
    o = put(o.add(", super_passing: "), p.super_passing);
    o = put(o.add(", hold: "), p.hold);
    o = put(o.add(", combo_left: "), p.combo_left);
    return o.add(" }");
}

template <class O>
O put(O o, const keeper::Settle& s) {
    o = put(o.add("Settle { settled: "), s.settled);
    o = put(o.add(", chosen: "), s.chosen);
    o = put(o.add(", count: "), s.count);
    return o.add(" }");
}

template <class O>
O put(O o, const tackle::TeamTackle& t) {
    o = put(o.add("TeamTackle { recharge: "), t.recharge);
    o = put(o.add(", stun: "), t.stun);
    o = put(o.add(", lunge: "), t.lunge);
    o = put(o.add(", dodging: "), t.dodging);
    o = put(o.add(", dodge_cool: "), t.dodge_cool);
    o = put(o.add(", acc: "), t.acc);
    o = put(o.add(", lunge_disp: "), t.lunge_disp);
    o = put(o.add(", knock_back: "), t.knock_back);
    return o.add(" }");
}

// None here is the name of a mode and reads just like an empty option; the mode and prev labels
// tell the reader which is meant. A value outside the enum comes out as None too.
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

template <class O>
O put(O o, const evade::Evade& e) {
    o = o.add("Evade { mode: ").add(mode_name(e.mode));
    o = o.add(", prev: ").add(mode_name(e.prev));
    o = put(o.add(", counter: "), e.counter);
    o = put(o.add(", sign: "), e.sign);
    o = put(o.add(", behind: "), e.behind);
    o = put(o.add(", leg: "), e.leg);
    return o.add(" }");
}

template <class O>
O put(O o, const evade::Probs& p) {
    o = put(o.add("Probs { spin: "), p.spin);
    o = put(o.add(", weave: "), p.weave);
    o = put(o.add(", dodge: "), p.dodge);
    o = put(o.add(", roll: "), p.roll);
    // The label is a literal of its own, underscore included. Renaming the member leaves the
    // checksum alone as long as the literal stays, while tidying the literal changes it.
    o = put(o.add(", loop_: "), p.loop_);
    return o.add(" }");
}

template <class O>
O put(O o, const handling::Call& c) {
    o = put(o.add("Call { stick: "), c.stick);
    o = put(o.add(", target: "), c.target);
    o = put(o.add(", holds_ball: "), c.holds_ball);
    o = put(o.add(", ai: "), c.ai);
    o = put(o.add(", stun: "), c.stun);
    o = put(o.add(", y_target: "), c.y_target);
    o = put(o.add(", gain: "), c.gain);
    o = put(o.add(", rope: "), c.rope);
    return o.add(" }");
}

// Pressed and held are separate fields for each button that has both, and special stands beside
// special_pressed and special_held. The labels are close to one another, and pairing one with the
// wrong member would still compile, so check both halves of a line when editing.
template <class O>
O put(O o, const human::Input& in) {
    o = put(o.add("Input { stick: "), in.stick);
    o = put(o.add(", stick2: "), in.stick2);
    o = put(o.add(", raw: "), in.raw);
    o = put(o.add(", action_pressed: "), in.action_pressed);
    o = put(o.add(", action_held: "), in.action_held);
    o = put(o.add(", shoot_pressed: "), in.shoot_pressed);
    o = put(o.add(", shoot_held: "), in.shoot_held);
    o = put(o.add(", special: "), in.special);
    o = put(o.add(", boost_pressed: "), in.boost_pressed);
    o = put(o.add(", boost_held: "), in.boost_held);
    o = put(o.add(", dodge_pressed: "), in.dodge_pressed);
    o = put(o.add(", special_pressed: "), in.special_pressed);
    o = put(o.add(", special_held: "), in.special_held);
    o = put(o.add(", combo_left_pressed: "), in.combo_left_pressed);
    o = put(o.add(", combo_left_held: "), in.combo_left_held);
    o = put(o.add(", combo_right_pressed: "), in.combo_right_pressed);
    o = put(o.add(", combo_right_held: "), in.combo_right_held);
    o = put(o.add(", uber_pressed: "), in.uber_pressed);
    return o.add(" }");
}

template <class O>
O put(O o, const human::Throw& t) {
    o = put(o.add("Throw { shot: "), t.shot);
    o = put(o.add(", began_as_shot: "), t.began_as_shot);
    o = put(o.add(", count: "), t.count);
    o = put(o.add(", after: "), t.after);
    o = put(o.add(", dir: "), t.dir);
    o = put(o.add(", started: "), t.started);
    o = put(o.add(", in_cone: "), t.in_cone);
    o = put(o.add(", done: "), t.done);
    o = put(o.add(", combo: "), t.combo);
    return o.add(" }");
}

// Attack nests a second choice in its sub field. A throw shows its name twice, as in Attack { sub:
// Throw(Throw { shot: ... }), armed: ... }, because the alternative's name wraps the record's own
// text; with no throw, sub is the bare word Carry. Loose is whatever remains after Attack and
// Defend and has no braces, unlike the Loose of FlightKind, which carries a velocity.
template <class O>
O put(O o, const human::State& s) {
    if (const auto* a = std::get_if<human::Attack>(&s)) {
        o = o.add("Attack { sub: ");
        if (const auto* t = std::get_if<human::Throw>(&a->sub)) {
            o = put(o.add("Throw("), *t).add(")");
        } else {
            o = o.add("Carry");
        }
        return put(o.add(", armed: "), a->armed).add(" }");
    }
    if (const auto* d = std::get_if<human::Defend>(&s)) {
        // Steer is the fallback of this chain, so a further DefendSub value needs its own test
        // here or its text would be the same as that of Steer.
        const std::string_view sub = d->sub == human::DefendSub::Chase    ? "Chase"
                                     : d->sub == human::DefendSub::Summon ? "Summon"
                                                                          : "Steer";
        return o.add("Defend { sub: ").add(sub).add(" }");
    }
    return o.add("Loose");
}

template <class O>
O put(O o, const rammet::Move& m) {
    o = put(o.add("Move { summoner: "), m.summoner);
    o = put(o.add(", tick: "), m.tick);
    o = put(o.add(", flying: "), m.flying);
    o = put(o.add(", from: "), m.from);
    o = put(o.add(", ramp: "), m.ramp);
    o = put(o.add(", since: "), m.since);
    o = put(o.add(", guided: "), m.guided);
    o = put(o.add(", guided_total: "), m.guided_total);
    o = put(o.add(", launch: "), m.launch);
    o = put(o.add(", human: "), m.human);
    o = put(o.add(", ai_homing: "), m.ai_homing);
    return o.add(" }");
}

template <class O>
O put(O o, const formation::Frame& f) {
    o = put(o.add("Frame { cap: "), f.cap);
    o = put(o.add(", pos: "), f.pos);
    o = put(o.add(", vel: "), f.vel);
    return o.add(" }");
}

template <class O>
O put(O o, const formation::Slot& s) {
    o = put(o.add("Slot { active: "), s.active);
    o = put(o.add(", side: "), s.side);
    o = put(o.add(", player: "), s.player);
    o = put(o.add(", reference: "), s.reference);
    o = put(o.add(", done: "), s.done);
    o = o.add(", formotion: ");
    // The stored text goes in as it stands, wrapped by hand in the same Some(...) or None form
    // that the option writer gives. Just that text is written, so a difference elsewhere in the
    // formotion would not show in the checksum.
    o = s.formotion ? o.add("Some(").add(s.formotion->text).add(")") : o.add("None");
    o = put(o.add(", waypoint: "), s.waypoint);
    o = put(o.add(", tick: "), s.tick);
    o = put(o.add(", seg_start: "), s.seg_start);
    o = put(o.add(", seg_end: "), s.seg_end);
    o = put(o.add(", n: "), s.n);
    o = put(o.add(", a: "), s.a);
    o = put(o.add(", b: "), s.b);
    o = put(o.add(", start: "), s.start);
    o = put(o.add(", end: "), s.end);
    o = put(o.add(", frame: "), s.frame);
    o = put(o.add(", trail: "), s.trail);
    return o.add(" }");
}

template <class O>
O put(O o, const formation::Runner& r) {
    o = put(o.add("Runner { slot: "), r.slot);
    o = put(o.add(", cap: "), r.cap);
    o = put(o.add(", turn: "), r.turn);
    return o.add(" }");
}

template <class O>
O put(O o, const approach::Approach& a) {
    o = put(o.add("Approach { phase: "), a.phase);
    o = put(o.add(", kind: "), a.kind);
    o = put(o.add(", run: "), a.run);
    o = put(o.add(", near: "), a.near);
    o = put(o.add(", runner: "), a.runner);
    o = put(o.add(", key: "), a.key);
    return o.add(" }");
}

// head goes in as a field of its own, so two histories with equal entries but different heads give
// different text.
template <class O>
O put(O o, const approach::History& h) {
    o = put(o.add("History { entries: "), h.entries);
    o = put(o.add(", head: "), h.head);
    return o.add(" }");
}

// The field list is kept by hand and nothing ties it to the struct. A new member that affects play
// has to be added here, or two peers can differ in it while their checksums agree. Adding, moving
// or relabelling a line changes the text of each match, so both peers need the same list. Nested
// records go through their own writers, and a change in one of those changes this text too.
template <class O>
O put(O o, const Team& t) {
    o = put(o.add("Team { index: "), t.index);
    o = put(o.add(", keeper: "), t.keeper);
    o = put(o.add(", chasers: "), t.chasers);
    o = put(o.add(", beaters: "), t.beaters);
    o = put(o.add(", seeker: "), t.seeker);
    o = put(o.add(", ai: "), t.ai);
    o = put(o.add(", plan: "), t.plan);
    o = put(o.add(", pass_cone: "), t.pass_cone);
    o = put(o.add(", other_team_catch_mod: "), t.other_team_catch_mod);
    o = put(o.add(", this_team_catch_mod: "), t.this_team_catch_mod);
    o = put(o.add(", chaser_speed: "), t.chaser_speed);
    o = put(o.add(", keeper_speed: "), t.keeper_speed);
    o = put(o.add(", shooting_skill: "), t.shooting_skill);
    o = put(o.add(", keeper_mode: "), t.keeper_mode);
    o = put(o.add(", combo_chain: "), t.combo_chain);
    o = put(o.add(", pass_increment: "), t.pass_increment);
    o = put(o.add(", combo_bar_multiplier: "), t.combo_bar_multiplier);
    o = put(o.add(", lock: "), t.lock);
    o = put(o.add(", receiver: "), t.receiver);
    o = put(o.add(", target: "), t.target);
    o = put(o.add(", flight: "), t.flight);
    o = put(o.add(", in_cone: "), t.in_cone);
    o = put(o.add(", pass_target: "), t.pass_target);
    o = put(o.add(", state: "), t.state);
    o = put(o.add(", shot: "), t.shot);
    o = put(o.add(", settle: "), t.settle);
    o = put(o.add(", keeper_cmd: "), t.keeper_cmd);
    o = put(o.add(", keeper_run: "), t.keeper_run);
    o = put(o.add(", guard_cmd: "), t.guard_cmd);
    o = put(o.add(", dir_override: "), t.dir_override);
    o = put(o.add(", tackle: "), t.tackle);
    o = put(o.add(", lunge_cone: "), t.lunge_cone);
    o = put(o.add(", active: "), t.active);
    o = put(o.add(", press: "), t.press);
    o = put(o.add(", evade: "), t.evade);
    o = put(o.add(", evade_probs: "), t.evade_probs);
    o = put(o.add(", call: "), t.call);
    o = put(o.add(", score: "), t.score);
    o = put(o.add(", human: "), t.human);
    // Input is part of the text, so peers holding different input for a tick differ in their
    // checksums even while positions and scores still agree.
    o = put(o.add(", input: "), t.input);
    o = put(o.add(", human_state: "), t.human_state);
    o = put(o.add(", boost_hold: "), t.boost_hold);
    o = put(o.add(", rammet: "), t.rammet);
    o = put(o.add(", beater_modes: "), t.beater_modes);
    o = put(o.add(", beater_runners: "), t.beater_runners);
    o = put(o.add(", block_count: "), t.block_count);
    o = put(o.add(", block_point: "), t.block_point);
    o = put(o.add(", hit: "), t.hit);
    o = put(o.add(", defence: "), t.defence);
    o = put(o.add(", rammet_hits: "), t.rammet_hits);
    o = put(o.add(", special_moves: "), t.special_moves);
    o = put(o.add(", uber_penalty: "), t.uber_penalty);
    o = put(o.add(", special_shoot_weight: "), t.special_shoot_weight);
    o = put(o.add(", uber_weight: "), t.uber_weight);
    o = put(o.add(", c1: "), t.c1);
    o = put(o.add(", special_tackle: "), t.special_tackle);
    o = put(o.add(", approach: "), t.approach);
    o = put(o.add(", history: "), t.history);
    o = put(o.add(", tweak_ai_def: "), t.tweak_ai_def);
    return o.add(" }");
}

// Works like role_name: names keep the text independent of the enum's numbering, and a value
// outside the enum falls back to Idle.
std::string_view rammet_state_name(rammet::State s) {
    switch (s) {
        case rammet::State::Idle: return "Idle";
        case rammet::State::Ready: return "Ready";
        case rammet::State::Summoned: return "Summoned";
        case rammet::State::Flying: return "Flying";
    }
    return "Idle";
}

template <class O>
O put(O o, const rammet::Rammet& r) {
    o = put(o.add("Rammet { pos: "), r.pos);
    o = put(o.add(", vel: "), r.vel);
    o = o.add(", state: ").add(rammet_state_name(r.state));
    o = put(o.add(", runner: "), r.runner);
    o = put(o.add(", cmd: "), r.cmd);
    o = put(o.add(", idle_after: "), r.idle_after);
    o = put(o.add(", present: "), r.present);
    return o.add(" }");
}

template <class O>
O put(O o, const powerbar::PowerBar& p) {
    o = put(o.add("PowerBar { main: "), p.main);
    o = put(o.add(", total: "), p.total);
    o = put(o.add(", sub: "), p.sub);
    o = put(o.add(", pots: "), p.pots);
    o = put(o.add(", unlocked: "), p.unlocked);
    o = put(o.add(", uber: "), p.uber);
    o = put(o.add(", seeker_game: "), p.seeker_game);
    return o.add(" }");
}

// Written as a plain tuple, (list, next, active, slots), with no record name and no labels. Order
// alone identifies the values, so swapping two lines changes the checksum without leaving any sign
// in the text of which is which.
template <class O>
O put(O o, const formation::Team& f) {
    o = put(o.add("("), f.list);
    o = put(o.add(", "), f.next);
    o = put(o.add(", "), f.active);
    o = put(o.add(", "), f.slots);
    return o.add(")");
}

template <class O>
O put(O o, const seeker::Whisket& k) {
    o = put(o.add("Whisket { param: "), k.param);
    o = put(o.add(", pos: "), k.pos);
    o = put(o.add(", vel: "), k.vel);
    o = put(o.add(", facing: "), k.facing);
    o = put(o.add(", pace: "), k.pace);
    return o.add(" }");
}

template <class O>
O put(O o, const race::Distances& d) {
    o = put(o.add("Distances { whisket: "), d.whisket);
    o = put(o.add(", opponent: "), d.opponent);
    o = put(o.add(", lead: "), d.lead);
    o = put(o.add(", lead_change: "), d.lead_change);
    o = put(o.add(", own: "), d.own);
    o = put(o.add(", opp: "), d.opp);
    return o.add(" }");
}

template <class O>
O put(O o, const race::SeekerPad& p) {
    o = put(o.add("SeekerPad { stick: "), p.stick);
    o = put(o.add(", boost_held: "), p.boost_held);
    o = put(o.add(", boost_pressed: "), p.boost_pressed);
    o = put(o.add(", grab_held: "), p.grab_held);
    return o.add(" }");
}

// Gives the race modes a writer that put can pick by type, so a field or container of them needs
// no call for the name. The names come from race::mode_name; the mode_name above serves
// evade::Mode.
template <class O>
O put(O o, race::Mode m) {
    return o.add(race::mode_name(m));
}

template <class O>
O put(O o, const race::Seeker& s) {
    o = put(o.add("Seeker { ai: "), s.ai);
    o = put(o.add(", param: "), s.param);
    o = put(o.add(", pos: "), s.pos);
    o = put(o.add(", vel: "), s.vel);
    o = put(o.add(", heading: "), s.heading);
    o = put(o.add(", offset: "), s.offset);
    o = put(o.add(", up: "), s.up);
    o = put(o.add(", intro: "), s.intro);
    o = put(o.add(", mode: "), s.mode);
    o = put(o.add(", dist: "), s.dist);
    o = put(o.add(", opp_nearer: "), s.opp_nearer);
    o = put(o.add(", level: "), s.level);
    o = put(o.add(", shown: "), s.shown);
    o = put(o.add(", boosting: "), s.boosting);
    o = put(o.add(", wants_boost: "), s.wants_boost);
    o = put(o.add(", more_boost: "), s.more_boost);
    o = put(o.add(", speed: "), s.speed);
    o = put(o.add(", target: "), s.target);
    o = put(o.add(", boost_wait: "), s.boost_wait);
    o = put(o.add(", boost_wait_t: "), s.boost_wait_t);
    o = put(o.add(", grab_allowed: "), s.grab_allowed);
    o = put(o.add(", bumped: "), s.bumped);
    o = put(o.add(", hit: "), s.hit);
    o = put(o.add(", hit_t: "), s.hit_t);
    o = put(o.add(", defense_t: "), s.defense_t);
    o = put(o.add(", ignore_t: "), s.ignore_t);
    o = put(o.add(", stick: "), s.stick);
    o = put(o.add(", tackle: "), s.tackle);
    o = put(o.add(", tackle_landed: "), s.tackle_landed);
    o = put(o.add(", pad: "), s.pad);
    o = put(o.add(", turn: "), s.turn);
    o = put(o.add(", grab: "), s.grab);
    o = put(o.add(", stance: "), s.stance);
    return o.add(" }");
}

template <class O>
O put(O o, const race::Brain& b) {
    o = put(o.add("Brain { timer: "), b.timer);
    o = put(o.add(", keep_distance: "), b.keep_distance);
    o = put(o.add(", keep_flag: "), b.keep_flag);
    o = put(o.add(", always: "), b.always);
    o = put(o.add(", last_stick: "), b.last_stick);
    o = put(o.add(", stick_hold: "), b.stick_hold);
    o = put(o.add(", grab_ticks: "), b.grab_ticks);
    return o.add(" }");
}

// A tuple without labels, like formation::Team: the Whisket, the seekers, ticks, clock, the brains
// and caught, told apart by position alone.
template <class O>
O put(O o, const race::Race& r) {
    o = put(o.add("("), r.whisket);
    o = put(o.add(", "), r.seekers);
    o = put(o.add(", "), r.ticks);
    o = put(o.add(", "), r.clock);
    o = put(o.add(", "), r.brains);
    o = put(o.add(", "), r.caught);
    return o.add(")");
}

// Lays out the whole match once for all three sinks, so the two checksums and the readable text
// walk the same fields in the same order. The text opens with the bare tick number, then the
// random state, players and teams. Loose match fields follow in unlabelled groups in round
// brackets, with larger records between them, and the race comes last. The random state is
// included, so peers that have drawn different numbers show it before play differs.
template <class O>
O write_state(O o, const Match& m) {
    o = text::u(o, m.tick);
    o = put(o.add(" Rand { state: "), m.rand.state);
    o = put(o.add(" } "), m.players);
    o = put(o.add(" "), m.teams);

    o = put(o.add(" ("), m.holder);
    o = put(o.add(", "), m.last_team);
    o = put(o.add(", "), m.ball_pos);
    o = put(o.add(", "), m.ball_vel);
    o = put(o.add(", "), m.flight);
    o = put(o.add(", "), m.finished);

    // The bracket that closes one group travels with the text that opens the next. A field added
    // at the end of the group above goes before this line and starts with a comma, leaving this
    // literal as it is.
    o = put(o.add(") ("), m.pickup_armed);
    o = put(o.add(", "), m.keeper_side);
    o = put(o.add(", "), m.weave_phase);
    o = put(o.add(", "), m.block_offset);
    o = put(o.add(", "), m.spline_cursor);

    o = put(o.add(") "), m.rammets);
    o = put(o.add(" "), m.power_bar);
    o = put(o.add(" "), m.kick_off);

    o = put(o.add(" ("), m.challenge_dir);
    o = put(o.add(", "), m.defence_length);
    o = put(o.add(", "), m.rammet_target);

    // Just the wave phase and rate of height_graph go in; anything else it holds stays out of the
    // checksum.
    o = put(o.add(") ("), m.height_graph.wave_phase);
    o = put(o.add(", "), m.height_graph.wave_rate);

    o = put(o.add(") "), m.formations);
    return put(o.add(" "), m.race);
}

}  // namespace

// The hash is read from the sink that write_state returns, since the temporary passed in is copied
// along the way.
std::uint64_t Match::checksum() const { return write_state(text::Hash{}, *this).state; }

// Covers the same text as checksum(), through a sink that carries the running hash, started at
// fnv_offset, and a pointer to the caller's memo. The memo is borrowed for the length of the call
// and has to stay alive that long. It comes in as a mutable reference, so two threads should not
// share one.
std::uint64_t Match::checksum(text::NumberMemo& memo) const {
    return write_state(text::MemoHash{text::fnv_offset, &memo}, *this).state;
}

// The Copy sink writes through its pointer to out, so the returned sink can be dropped here,
// unlike in the checksums. The result is the text that the checksums hash, so two matches that
// disagree can be compared field by field.
std::string Match::state_text() const {
    std::string out;
    (void)write_state(text::Copy{&out}, *this);
    return out;
}

}  // namespace zvk_sim::world
