/*
 * Turns match events, script cues and cutscene names into numbered posts whose values are mostly
 * bit masks, and files them with the speech engine. The engine receives this object along with
 * each post; filter decides by the last passed id what may be spoken, and mention tells whether a
 * name is new. Possession, last scorer candidate, catcher and race lead are kept between calls, so
 * events have to be handled once and in order. Lines are finally played through the mixer, one
 * voice at a time.
 */
#include "zvk_game/commentary/commentary.hpp"

#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "zvk_core/text.hpp"
#include "zvk_game/commentary/speech_io.hpp"

namespace zvk_game::commentary {
namespace {

using zvk_sim::world::Match;

// Sides are mask bits, not indexes: team 0 is 2 and team 1 is 1.
std::uint32_t side_of(std::size_t team) { return team == 0 ? 2 : 1; }

// Event fields may hold ids that are no player. Check with this first, since role_byte and team_of
// index the list unchecked.
bool is_player(const Match& match, std::uint64_t p) { return p < match.players.size(); }

std::uint8_t role_byte(const Match& match, std::uint64_t p) {
    return static_cast<std::uint8_t>(match.players[static_cast<std::size_t>(p)].role);
}

// Any team number but 0 counts as 1, so the result can index the two-element arrays.
std::size_t team_of(const Match& match, std::uint64_t p) {
    return match.players[static_cast<std::size_t>(p)].team == 0 ? 0 : 1;
}

// Role 0 has no constant here; player_bits gives it the default bit 64.
constexpr std::uint8_t kChaser = 1, kBeater = 2, kKeeper = 3;

}  // namespace

Commentary::Commentary(const Setup& setup, Engine engine) : setup_(setup), engine_(std::move(engine)) {
    // The variable's presence is enough, even with an empty value.
    log_ = std::getenv("ZVK_AUDIO_LOG") != nullptr;
}

Commentary Commentary::create(const Setup& setup, std::vector<speech::Event> events, std::vector<Loaded> banks) {
    return Commentary(setup, Engine::create(std::move(events), std::move(banks), setup.match_number));
}

// Only a missing events file makes this fail; with no banks the commentary still loads and reports
// 0.
std::optional<Commentary> Commentary::load(const zvk_assets::vfs::Vfs& vfs, const zvk_audio::library::Library& library,
                                           const Setup& setup) {
    auto evt = events(vfs, kMatchEvents);
    if (!evt) return std::nullopt;
    const auto [first, second] = commentators(setup.pair());
    const std::array<std::string_view, 2> codes{first, second};
    auto loaded = banks(vfs, library, codes, setup.match_number);
    fmt::print(stderr, "commentary: {} and {}, {} banks\n", first, second, loaded.size());
    return create(setup, std::move(*evt), std::move(loaded));
}

// The head moves before the write, so ring_[head_] is the newest mention, which is where mention()
// begins its search.
void Commentary::push(std::uint32_t code, std::uint32_t bits) {
    head_ = (head_ + 4) % ring_.size();
    ring_[head_] = {code, bits};
}

// One bit per position: chasers count up from 1 by their place in the team's list, beaters from 8,
// the keeper is 32 and other roles 64. The second beater is 8 << 1 = 16. An unknown id, or a
// chaser or beater absent from the list, gives 128 for specials and 0 otherwise.
std::uint32_t Commentary::player_bits(const Match& match, std::uint64_t p, bool special) const {
    const std::uint32_t unlisted = special ? 128 : 0;
    if (!is_player(match, p)) return unlisted;
    const auto& team = match.teams[team_of(match, p)];
    switch (role_byte(match, p)) {
    case kChaser:
        for (std::size_t k = 0; k < team.chasers.size(); ++k)
            if (team.chasers[k] == p) return 1u << k;
        return unlisted;
    case kBeater:
        for (std::size_t k = 0; k < team.beaters.size(); ++k)
            if (team.beaters[k] == p) return 8u << k;
        return unlisted;
    case kKeeper: return 32;
    default: return 64;
    }
}

std::vector<Post> Commentary::event_posts(const Match& match) {
    std::vector<Post> out;
    // handled_ counts the events already turned into posts, so calling again without new events
    // files none twice. This relies on the list growing at its end.
    if (match.events.size() > handled_) {
        const std::int32_t s0 = match.teams[0].score, s1 = match.teams[1].score;
        const std::int64_t m = std::abs(std::int64_t{s0} - s1);
        // One bit per ten points of lead, from 10 to 100: a lead of 30 gives 1 << 2 = 4. A draw,
        // 110 or 35 gives 0. The scores are those at the time of the call, so all events of one
        // batch share the bit.
        const std::uint32_t lead_bit = s0 != s1 && m % 10 == 0 && m >= 10 && m <= 100 ? 1u << (m / 10 - 1) : 0;
        for (std::size_t i = handled_; i < match.events.size(); ++i) {
            const auto& ev = match.events[i];
            const std::uint64_t e1 = ev.a, e2 = ev.b, e3 = ev.c;
            switch (static_cast<std::uint8_t>(ev.kind)) {
            case 1:
                if (is_player(match, e2) && is_player(match, e3) && role_byte(match, e2) == kChaser) {
                    const auto& from = match.players[e2];
                    const auto& to = match.players[e3];
                    const double dx = to.pos[0] - from.pos[0], dz = to.pos[2] - from.pos[2];
                    const double wx = from.vel[0], wz = from.vel[2];
                    const double ld = std::hypot(dx, dz), lw = std::hypot(wx, wz);
                    // Sine of the angle between the passer's movement and the pass, seen from
                    // above. A standing passer or a zero distance gives 0 instead of a division by
                    // zero. Moving along +z with the receiver at +x gives -1.
                    const double s = ld == 0.0 || lw == 0.0 ? 0.0 : (dz * wx - dx * wz) / (ld * lw);
                    // Beyond 0.7 the pass counts as sideways, 8 or 4 by its sign; otherwise the
                    // distance decides, 1 for more than 22 units (484 is 22 squared) and 2 for
                    // less.
                    const std::uint32_t pass = std::fabs(s) > 0.7 ? (s > 0 ? 8 : 4) : (dx * dx + dz * dz > 484 ? 1 : 2);
                    const std::size_t t = team_of(match, e2);
                    if (step_lcg() % 3 == 0)
                        out.push_back({3, {side_of(t), code_of(t), stadium_value(), pass, 2, 0x2000}});
                }
                break;
            case 2: possession_check(match, e1, out); break;
            case 4:
                if (is_player(match, e2)) {
                    const std::size_t t = team_of(match, e2);
                    // Stored before the draw, because goal() credits this player even when no post
                    // is made.
                    involved_[t] = static_cast<std::size_t>(e2);
                    if (step_lcg() % 2 == 0) {
                        const std::uint32_t bits = player_bits(match, e2, false);
                        push(code_of(t), bits);
                        out.push_back({5, {0, side_of(t), code_of(t), bits, stadium_value()}});
                    }
                }
                break;
            case 5:
                if (ev.sub == 9 && is_player(match, e1) && role_byte(match, e1) == 0) {
                    const std::size_t t = team_of(match, e1);
                    const std::uint32_t v = step_lcg();
                    // The mention is pushed before the post that uses the same code and bits, as
                    // with the other posts that name a player.
                    push(code_of(t), 64);
                    out.push_back({7, {v % 3 == 0 ? 1u : 2u, side_of(t), code_of(t), 64, stadium_value(), 0}});
                }
                // Runs whether or not the post above was made, so possession stays current for all
                // players.
                possession_check(match, e1, out);
                break;
            case 6:
                if (e1 < 2) goal(match, static_cast<std::size_t>(e1), lead_bit, out);
                break;
            case 8:
            case 9: special(match, e1, e2, ev.kind == zvk_sim::world::EventKind::UberMove, out); break;
            case 10:
            case 17:
                if (is_player(match, e2)) {
                    // Possession is set directly and the line is told that it changed, so a
                    // restart counts as a change even for the side that already had it.
                    possession_ = team_of(match, e2);
                    possession_line(match, e2, true, true, out);
                }
                break;
            case 11:
                if (e1 < 2) possession_ = static_cast<std::size_t>(e1);
                break;
            case 14:
                // From here on filter passes just the ending's ids; nothing in this code clears
                // the flag.
                ended_ = true;
                out.push_back({13, {}});
                break;
            case 20:
                // The low byte of the first value is a sub-code. Sub-code 1 names team 0 by 0,
                // whereas 4 swaps the sides: with 0 it speaks about team 1.
                switch (e1 & 0xFF) {
                case 1:
                case 4: {
                    const std::size_t t = (e1 & 0xFF) == 1 ? (e2 == 0 ? 0 : 1) : (e2 == 1 ? 0 : 1);
                    push(code_of(t), 32);
                    out.push_back({static_cast<std::uint16_t>((e1 & 0xFF) == 1 ? 23 : 9),
                                   {code_of(t), 32, 4, side_of(t)}});
                    break;
                }
                case 2:
                    // Kept for the later catch cue, which checks whether this side is ahead.
                    if (e2 < 2) catcher_ = static_cast<std::size_t>(e2);
                    break;
                default: break;
                }
                break;
            default: break;
            }
        }
        handled_ = match.events.size();
    }
    // The race is watched through its state rather than through events, so it is looked at on
    // every call, even with no new event.
    race(match, out);
    return out;
}

// The first possession of a match counts as a change. The side is recorded for any player, while
// the line below needs a chaser.
void Commentary::possession_check(const Match& match, std::uint64_t p, std::vector<Post>& out) {
    if (!is_player(match, p)) return;
    const std::size_t t = team_of(match, p);
    const bool changed = !possession_ || *possession_ != t;
    possession_ = t;
    possession_line(match, p, changed, false, out);
}

void Commentary::possession_line(const Match& match, std::uint64_t p, bool changed, bool restart,
                                 std::vector<Post>& out) {
    if (!is_player(match, p) || role_byte(match, p) != kChaser) return;
    // The first chaser in possession opens the match with post 8 in place of a possession line,
    // and without a draw.
    if (!opened_) {
        opened_ = true;
        out.push_back({8, {}});
        return;
    }
    const std::size_t t = team_of(match, p);
    const std::uint32_t code = code_of(t), c = player_bits(match, p, false);
    if (changed) {
        // Half of the changes stay silent. A restart names the player and so pushes a mention; an
        // ordinary change carries no player and pushes none.
        if (step_lcg() % 2 == 1) return;
        if (restart) {
            push(code, c);
            out.push_back({14, {side_of(t), stadium_value(), 2, code, c}});
        } else {
            out.push_back({30, {side_of(t), stadium_value(), 32, 4}});
        }
        return;
    }
    const std::uint32_t h = setup_.home_ground() ? 4 : (code == 5 ? 2 : 8);
    if (step_lcg() % 2 == 1) return;
    push(code, c);
    out.push_back({44, {code, c, h}});
}

// Compares the score now with the one stored at the previous goal, finds the scorer through the
// player last noted by event 4, and makes post 4 each time but the longer post 15 on half of the
// draws.
void Commentary::goal(const Match& match, std::size_t team, std::uint32_t lead_bit, std::vector<Post>& out) {
    const std::int64_t p0 = last_scores_[0], p1 = last_scores_[1];
    const std::int64_t s0 = match.teams[0].score, s1 = match.teams[1].score;
    last_scores_ = {match.teams[0].score, match.teams[1].score};
    const std::int64_t m = std::abs(s0 - s1), before = std::abs(p0 - p1);
    std::uint32_t scorer = 0;
    std::optional<std::uint32_t> count;
    // If the noted player is not among the team's chasers, scorer stays 0 and count stays empty.
    if (const auto who = involved_[team]) {
        const auto& chasers = match.teams[team].chasers;
        for (std::size_t k = 0; k < chasers.size(); ++k)
            if (chasers[k] == *who) {
                count = ++chaser_goals_[team][k];
                scorer = 1u << k;
                break;
            }
    }
    const std::int64_t mine = team == 0 ? s0 : s1, theirs = team == 0 ? s1 : s0;
    // 1 is the first score and 4 an equaliser. A trailing side gets 2 when it closes to exactly
    // 10, such as 10-30 becoming 20-30. A leading side gets 16 on reaching 40 and 8 on reaching
    // 60: 30-0 becoming 40-0 gives 16.
    std::uint32_t situation = 0;
    if (s0 == s1) situation = p0 + p1 != 0 ? 4 : 1;
    else if (p0 + p1 == 0) situation = 1;
    else if (mine < theirs) situation = m == 10 && before > 10 ? 2 : 0;
    else situation = m == 40 && before < 40 ? 16 : (m == 60 && before < 60 ? 8 : 0);
    const std::uint32_t code = code_of(team), other = code_of(1 - team);
    push(code, scorer);
    out.push_back({4, {side_of(team), code, scorer, stadium_value()}});
    if (step_lcg() % 2 != 0) return;
    // The chaser's own tally as a bit: the third goal gives 1 << 3 = 8, the sixth and later give
    // 1. A nonzero scorer guarantees that count is set, so reading it is valid.
    const std::uint32_t g = scorer == 0 ? 0 : (*count < 6 ? 1u << *count : 1u);
    push(code, scorer);
    out.push_back({15, {side_of(team), code, other, team_bit(other), situation, g, stadium_value(),
                        mine > theirs ? lead_bit : 0, scorer}});
}

void Commentary::special(const Match& match, std::uint64_t team, std::uint64_t p, bool special_bit,
                         std::vector<Post>& out) {
    if (!setup_.specials) return;
    // Bit number by team code, from code 1: code 5 gives bit 6, hence 64. Codes outside 1 to 13
    // take bit 31, the same mask that a move without the special bit uses.
    static constexpr std::array<std::uint32_t, 13> kBits{30, 24, 18, 26, 6, 23, 14, 15, 19, 11, 3, 21, 27};
    const std::uint32_t code = code_of(team == 0 ? 0 : 1);
    const std::uint32_t bits = player_bits(match, p, true);
    const std::uint32_t first =
        special_bit ? 1u << (code >= 1 && code <= 13 ? kBits[code - 1] : 31) : 0x80000000u;
    push(code, bits);
    out.push_back({35, {first, code, bits, 4}});
}

void Commentary::race(const Match& match, std::vector<Post>& out) {
    if (!match.race) return;
    const double r0 = match.race->seekers[0].param, r1 = match.race->seekers[1].param;
    // Within a gap of 1.0 the old lead stands, so two seekers side by side do not swap it on every
    // call.
    if (std::fabs(r0 - r1) > 1.0) {
        const std::size_t lead = r0 > r1 ? 0 : 1, other = 1 - lead;
        ahead_[lead] = true;
        const bool changed = ahead_[other];
        ahead_[other] = false;
        // Only overtaking counts. With 3.0 to 1.5 at first, team 0 is noted as ahead without a
        // post; at 4.0 to 5.5 team 1 takes over and post 22 follows. lead_side_ is set in this
        // branch alone.
        if (changed) {
            lead_side_ = {r0 > r1, r0 < r1};
            push(code_of(lead), 32);
            out.push_back({22, {code_of(lead), 32, 4, side_of(lead)}});
        }
    }
    for (std::size_t t = 0; t < 2; ++t) {
        const bool flag = match.race->seekers[t].boosting;
        // Posts when boosting begins, and just for the side that last overtook; race_seen_ holds
        // the previous flag, so a long boost is announced once.
        if (flag && !race_seen_[t] && lead_side_[t]) {
            push(code_of(t), 32);
            out.push_back({24, {code_of(t), 32, 4, side_of(t)}});
        }
        race_seen_[t] = flag;
    }
}

// Files the posts in the order filter demands: 16 passes right after 0, and 20 right after 16.
void Commentary::intro(std::vector<Post>& out) const {
    const std::uint32_t n = setup_.stadium;
    // Stadiums 1 to 10 become one bit each, so number 4 gives 8; others give 0.
    const std::uint32_t stadium_bit = n >= 1 && n <= 10 ? 1u << (n - 1) : 0;
    static constexpr std::array<std::uint32_t, 7> kReferee{1, 0, 2, 0, 0, 0, 4};
    const std::uint32_t pair = setup_.pair();
    const std::uint32_t b = pair == 2 ? 8 : pair == 3 ? 1 : pair == 4 ? 2 : 4;
    const bool home = setup_.home_ground();
    const std::uint32_t e = home ? b : 0;
    const std::uint32_t x =
        !home && setup_.listed && setup_.code_index >= 1 && setup_.code_index <= 7 ? kReferee[setup_.code_index - 1] : 0;
    out.push_back({0, {stadium_bit, team_bit(setup_.home), team_bit(setup_.away), e}});
    out.push_back({16, {b, stadium_bit}});
    // Once one of these passes, the last spoken id is 20 and filter refuses the others.
    for (int i = 0; i < 10; ++i) out.push_back({20, {x}});
}

void Commentary::result(const Match& match, bool finale, std::vector<Post>& out) {
    const std::int64_t s0 = match.teams[0].score, s1 = match.teams[1].score;
    // A draw has no result line and uses no random draw.
    if (s0 == s1) return;
    const std::uint32_t v = step_lcg();
    const std::size_t winner = s0 > s1 ? 0 : 1, loser = 1 - winner;
    // The low byte holds the flag of team 0, the bits above it that of team 1. A nonzero flag
    // makes the line speak of the winner, zero of the loser.
    const std::uint32_t flag = winner == 0 ? setup_.team_flags & 0xFFu : setup_.team_flags >> 8;
    if (flag != 0) {
        const std::uint32_t first = !finale ? 1 : setup_.home_ground() ? 128 : 256;
        out.push_back({31, {first, 1, code_of(winner), 4, 0, team_bit(code_of(winner))}});
        return;
    }
    // The second draw is made just for margins of 200 or more, where it chooses between 8 and 4.
    const std::uint32_t first = std::abs(s0 - s1) < 200 ? 2 : (step_lcg() % 2 == 1 ? 8 : 4);
    out.push_back({31, {first, 2, code_of(loser), 4, v % 5 == 0 ? 1u : 2u, team_bit(code_of(loser))}});
}

std::vector<Post> Commentary::trigger_posts(std::string_view name, const Match& match) {
    std::vector<Post> out;
    if (name.size() < 22 || !name.starts_with("ON_AUDIO_SPEECH_")) return out;
    // The prefix has 16 characters and the next five are skipped unread, so
    // ON_AUDIO_SPEECH_NRB01CATCHKLM leaves catchklm. The length check guarantees at least one
    // character here. Case matters in the prefix but not in the rest.
    const std::string rest = zvk_core::ascii_lower(name.substr(21));
    if (rest == "catchklm") {
        if (catcher_) {
            const std::size_t t = *catcher_;
            // The catching side must be ahead; when it is level or behind, the cue yields nothing.
            if (match.teams[t].score > match.teams[1 - t].score)
                out.push_back({21, {side_of(t), code_of(t), 32, 4}});
        }
    } else if (rest == "introv3") {
        intro(out);
    }
    return out;
}

std::vector<Post> Commentary::cutscene_posts(std::string_view name, const Match& match) {
    std::vector<Post> out;
    const std::string n = zvk_core::ascii_lower(name);
    if (n == "intintv1" || n == "intintv2" || n == "intintv4" || n == "schintv1" || n == "schintv2") intro(out);
    else if (n == "outrosch" || n == "outrosc2" || n == "outrosc3" || n == "outroint") result(match, false, out);
    else if (n == "winworld" || n == "winbrk") result(match, true, out);
    return out;
}

// Posts go to the engine in order, since filter judges each id by the one before. Those for which
// it returns no line are left out.
std::vector<Line> Commentary::file(const std::vector<Post>& posts) {
    std::vector<Line> lines;
    for (const Post& p : posts)
        if (auto line = engine_.post(p.id, *this, p.values)) lines.push_back(std::move(*line));
    return lines;
}

// Nothing returned means refused. A pass stores the id as the last spoken, while a refusal leaves
// the old one in place.
std::optional<std::uint8_t> Commentary::filter(std::uint16_t id) {
    const int last = spoken_ ? int{last_spoken_} : -1;  // -1: nothing spoken yet
    const auto pass = [&](std::uint8_t context) -> std::optional<std::uint8_t> {
        spoken_ = true;
        last_spoken_ = id;
        return context;
    };
    // After the result nothing more passes, and as refusals do not change the last id, this is
    // final.
    if (last == 31) return std::nullopt;
    if (ended_) {
        // After the end the result, 31, is accepted just behind the catch line, 21.
        if ((id >= 9 && id <= 13) || (id >= 21 && id <= 24) || (id == 31 && last == 21)) return pass(0);
        return std::nullopt;
    }
    const std::uint8_t intro_context = setup_.home_ground() ? 0 : 2;
    switch (id) {
    case 0: return pass(intro_context);
    case 14:
    case 30:
        // Possession lines neither repeat themselves nor follow directly on a goal line, 4 or 15.
        if (last == id || last == 4 || last == 15) return std::nullopt;
        return pass(0);
    case 16: return last == 0 ? pass(0) : std::nullopt;
    case 20: return last == 16 ? pass(intro_context) : std::nullopt;
    case 40: return last == 39 ? pass(0) : std::nullopt;
    case 43: return setup_.match_number % 2 == 1 ? pass(0) : std::nullopt;
    default: return pass(0);
    }
}

Mention Commentary::mention(const speech::Entry& entry, std::uint32_t value) {
    const std::uint32_t v = entry[1] == 0 ? 0 : value;
    if (entry[0] == 2) return entry[1] != 0 && v == 1 ? Mention::Set : Mention::Clear;
    if (entry[0] != 1) return Mention::Clear;
    std::uint32_t code = 0;
    // Searches from the newest mention on, so of several with the same bits the latest gives the
    // team code; with no match the code stays 0.
    for (std::size_t i = 0; i < ring_.size(); ++i) {
        const Mentioned& r = ring_[(head_ + i) % ring_.size()];
        if (r.bits == v) {
            code = r.code;
            break;
        }
    }
    const Mentioned pair{code, v};
    if (pair == remembered_[0] || pair == remembered_[1]) return Mention::Clear;
    // The two slots are overwritten in turn. After pairs A and B, a repeated A is cleared and
    // changes nothing, and a new C replaces A, the older write.
    const std::size_t older = second_written_ ? 0 : 1;
    remembered_[older] = pair;
    second_written_ = older == 1;
    return Mention::Set;
}

void Commentary::update(const std::vector<Line>& pending, const zvk_audio::library::Library& library,
                        const zvk_assets::vfs::Vfs& vfs, zvk_audio::SharedMixer& mixer) {
    const auto tag = log_ ? std::optional<std::string_view>("commentary") : std::nullopt;
    // Fresh lines interrupt the voice that is playing, and only the last of them is spoken. With
    // none, the next waiting line starts after the current voice has ended.
    if (!pending.empty()) {
        if (voice_) stop(mixer);
        voice_ = say(engine_, pending.back(), library, vfs, mixer, tag, 1.0f);
        return;
    }
    if (voice_ && mixer.lock()->is_playing(*voice_)) return;
    voice_.reset();
    if (auto line = next()) voice_ = say(engine_, *line, library, vfs, mixer, tag, 1.0f);
}

void Commentary::stop(zvk_audio::SharedMixer& mixer) {
    // Clearing voice_ in the same step makes a second call do nothing.
    if (const auto v = std::exchange(voice_, std::nullopt)) mixer.lock()->stop(*v);
}

}  // namespace zvk_game::commentary
