/*
 * Turns match events into lines of text, each with its tick and a short word for its kind.
 * play_by_play makes one PlayByPlay and feeds it the events in order; line picks the wording from
 * the event's kind and names players through player_name. The walk keeps the score between calls,
 * so events must come once each and in match order. line_text then puts the time in front for
 * printing.
 */
#include "zvk_game/sim/play_by_play.hpp"

#include <array>
#include <string_view>

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"

namespace zvk_game::sim {

namespace {

using zvk_sim::world::Event;
using zvk_sim::world::EventKind;

// Indexed by the number of the role, so the order here must follow the Role enum.
constexpr std::array<std::string_view, 4> role_words = {"Keeper", "Chaser", "Beater", "Seeker"};

// 24 ticks make a second: tick 36 gives 1.50.
std::string seconds(std::uint64_t tick) { return zvk_core::fixed(static_cast<double>(tick) / 24.0, 2); }

std::string pad_left(std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

}  // namespace

// A role outside the table gives a question mark instead of a read past its end.
std::string_view role_word(zvk_sim::world::Role role) {
    const auto i = static_cast<std::size_t>(role);
    return i < role_words.size() ? role_words[i] : "?";
}

// The name is made of team and role only, so two players of one team with the same role read
// alike.
std::string player_name(const std::vector<zvk_sim::world::Player>& players, std::uint64_t index) {
    // Events only name players of the list; a stray index still gets a name.
    if (index >= players.size()) return fmt::format("player {}", index);
    const auto& p = players[index];
    return fmt::format("team {} {}", p.team, role_word(p.role));
}

// What a, b, c, d and sub mean depends on the kind: a is a player in one event and a tick, a team
// or a count in another. Check the kind before reusing a field.
Line PlayByPlay::line(const Event& e) {
    const auto name = [&](std::uint64_t i) { return player_name(players_, i); };
    Line line{e.tick, {}, {}};
    auto set = [&](std::string_view word, std::string text) {
        line.word = word;
        line.text = std::move(text);
    };
    switch (e.kind) {
    case EventKind::WindUp: set("windup", fmt::format("{} winds up", name(e.a))); break;
    // Here a is the tick the pass is due, so the flight is a less the event's own tick: 118 - 100
    // gives 18 ticks. The subtraction is signed, so a due tick already past prints as a negative
    // number, not a huge one.
    case EventKind::Release:
        set("pass", fmt::format("{} passes to {} ({} ticks, {}{})", name(e.b), name(e.c),
                                static_cast<std::int64_t>(e.a) - static_cast<std::int64_t>(e.tick),
                                e.sub ? "in the cone" : "catch race", e.sub2 ? ", volley" : ""));
        break;
    case EventKind::Catch: set("catch", fmt::format("{} catches", name(e.a))); break;
    // Unlike in Release, a is already a number of ticks here and is printed as it stands.
    case EventKind::ShotPlanned: set("shotwindup", fmt::format("{} winds up a shot ({} ticks)", name(e.b), e.a)); break;
    case EventKind::Shoot:
        set("shot", fmt::format("{} shoots at hoop {} (power {}, due at {} s)", name(e.b), e.c,
                                zvk_core::fixed(e.d, 2), seconds(e.a)));
        break;
    case EventKind::Pickup:
        // Sub 9 is a save and 6 an intercepted pass. Any other pickup has its own text but shares
        // the word intercept.
        if (e.sub == 9) set("save", name(e.a) + " saves the shot");
        else set("intercept", name(e.a) + (e.sub == 6 ? " intercepts the pass" : " picks up the ball"));
        break;
    case EventKind::Goal:
        // The score is raised before the text is made, so the line shows the new score. A team
        // other than 0 counts as team 1.
        score_[e.a == 0 ? 0 : 1] += 10;
        set("goal", fmt::format("GOAL for team {} at hoop {}: {} - {}", e.a, e.b, score_[0], score_[1]));
        break;
    case EventKind::GoalScene:
        set("goal", fmt::format("the goal's cutscene: {}", e.sub == 3 ? "the celebration" : "the crowd's"));
        break;
    case EventKind::SpecialMove:
        set("special", fmt::format("{} makes the special move at hoop {}", name(e.b), e.c));
        break;
    case EventKind::UberMove:
        set("special", fmt::format("{} makes the team's uber move at hoop {}", name(e.b), e.c));
        break;
    case EventKind::SpecialTackle:
        set("special", fmt::format("{} takes the ball from {} with the special tackle", name(e.b), name(e.c)));
        break;
    case EventKind::Restart: set("kickoff", fmt::format("team {} kicks off", e.a)); break;
    case EventKind::KickOffEngaged:
        set("toss", fmt::format("team {} wins the toss: {} flies to take it", e.a, name(e.b)));
        break;
    case EventKind::KickOffWindow: set("toss", "the kick-off's window opens"); break;
    case EventKind::PowerFull: set("seeker", "the power bars are full: the Seeker game starts"); break;
    case EventKind::LungeStart: set("lunge", fmt::format("{} lunges", name(e.a))); break;
    case EventKind::LungeFailed: set("lunge-miss", fmt::format("{}'s lunge misses", name(e.a))); break;
    case EventKind::TackleStart:
        set("tackle", fmt::format("{} tackles {}{} (ball changes hands at {} s)", name(e.b), name(e.c),
                                  e.sub ? " at the end of his lunge" : "", seconds(e.a)));
        break;
    case EventKind::DodgedPast: set("whiff", fmt::format("{} misses a dodging carrier", name(e.a))); break;
    case EventKind::DodgeStart: set("dodge", fmt::format("{} dodges ({})", name(e.a), e.sub)); break;
    case EventKind::SeekerRace: {
        // The race event travels as kind + 256 x flag, then the seeker.
        const std::uint64_t kind = e.a % 256;
        const bool flag = (e.a / 256) != 0;
        const std::uint64_t team = e.b;
        switch (kind) {
        case 0:
            set("grab", fmt::format("team {} Seeker reaches for the Whisket{}", team, flag ? "" : " (too early)"));
            break;
        case 1: set("missed", fmt::format("team {} Seeker misses the Whisket", team)); break;
        case 2:
            // The catch adds 150 to the same score as the goals: at 30 - 40, a catch by team 1
            // reads 30 - 190.
            score_[team == 0 ? 0 : 1] += 150;
            set("caught", fmt::format("team {} Seeker CATCHES THE WHISKET: {} - {}", team, score_[0], score_[1]));
            break;
        case 3: set("attack", fmt::format("team {} Seeker goes for the other", team)); break;
        case 4: set("hit", fmt::format("team {} Seeker is knocked back", team)); break;
        case 5: set("bump", "the seekers bump"); break;
        // Kinds from 6 up end here, and the flag alone chooses between coming within reach and
        // falling out of it.
        default:
            set("stance", fmt::format("team {} Seeker {} the Whisket", team,
                                      flag ? "is within reach of" : "falls out of reach of"));
            break;
        }
        break;
    }
    case EventKind::RammetSummon: set("summon", fmt::format("team {}: {} summons the Rammet", e.a, name(e.b))); break;
    case EventKind::RammetWarning: set("swing", fmt::format("{} swings", name(e.a))); break;
    case EventKind::RammetStrike: set("launch", fmt::format("team {}'s Rammet is launched", e.a)); break;
    case EventKind::RammetHit:
        set("rammethit", fmt::format("team {}'s Rammet hits {}{}", e.a, name(e.b), e.sub ? " from the front" : ""));
        break;
    case EventKind::KnockLoose: set("fumble", fmt::format("{} drops the Lobbet", name(e.a))); break;
    case EventKind::BatAway: set("block", fmt::format("{} bats the Rammet away", name(e.a))); break;
    }
    return line;
}

std::vector<Line> play_by_play(const std::vector<zvk_sim::world::Player>& players,
                               const std::vector<Event>& events) {
    // A new walk for each call, so no score carries over from an earlier list.
    PlayByPlay walk(players);
    std::vector<Line> lines;
    lines.reserve(events.size());
    for (const Event& e : events) lines.push_back(walk.line(e));
    return lines;
}

std::string line_text(const Line& line) {
    // Seven places keep the texts in one column up to 9999.99 s; a longer time is printed whole
    // and pushes its text to the right.
    return fmt::format("{} s  {}", pad_left(seconds(line.tick), 7), line.text);
}

}  // namespace zvk_game::sim
