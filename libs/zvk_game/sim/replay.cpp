/*
 * Turns a match into the pieces of its JSON replay. The functions build strings or append numbers
 * and keep no state, so the caller owns the order of the pieces and says which event or frame is
 * the first. Numbers pass through replay_number and free text through json_string, which keeps the
 * joined pieces valid JSON.
 */
#include "zvk_game/sim/replay.hpp"

#include <cmath>

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"
#include "zvk_core/text.hpp"

namespace zvk_game::sim {

std::string team_label(std::string_view script) {
    const auto slash = script.rfind('/');
    if (slash == std::string_view::npos) return std::string(script);
    std::string_view last = script.substr(slash + 1);
    const std::string_view head = script.substr(0, slash);
    // Just the last folder is kept, so "teams/England" gives "England"; a head without a slash is
    // taken whole.
    const std::string_view before = head.substr(head.rfind('/') == std::string_view::npos ? 0 : head.rfind('/') + 1);
    while (last.ends_with(".cli")) last.remove_suffix(4);
    return fmt::format("{} ({})", before, last);
}

std::string replay_number(double value) {
    if (!std::isfinite(value)) return "null";
    std::string text = zvk_core::fixed(value, 2);
    // Without a point there is nothing to strip, and cutting zeros would turn "120" into "12".
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

std::string json_string(std::string_view text) {
    const std::string clean = zvk_core::utf8_lossy(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    std::string out = "\"";
    for (const char c : clean) {
        // Bytes from 0x80 up are negative where char is signed and would pass for control
        // characters in the test below.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else if (u < 0x20) out += fmt::format("\\u{:04x}", u);
        else out += c;
    }
    out += '"';
    return out;
}

// Appends to `out` without clearing it. A frame has two numbers for each player and eight more, so
// four players give 16.
void add_frame(const zvk_sim::world::Match& match, std::vector<double>& out) {
    for (const auto& p : match.players) {
        out.push_back(p.pos[0]);
        out.push_back(p.pos[2]);
    }
    out.push_back(match.ball_pos[0]);
    out.push_back(match.ball_pos[2]);
    out.push_back(match.ball_pos[1]);
    out.push_back(match.holder ? 1.0 : 0.0);
    if (match.race) {
        const auto& w = match.race->whisket.pos;
        out.insert(out.end(), {1.0, w[0], w[2], w[1]});
    } else {
        // Zeros stand in while there is no race, so that frames have the same length and a reader
        // can go by position.
        out.insert(out.end(), {0.0, 0.0, 0.0, 0.0});
    }
}

// Leaves the "events" array open for the records that follow. Hoops are written x, y, z and team,
// unlike the x, z, y of the frames.
std::string replay_head(const std::array<std::string, 2>& teams, const zvk_sim::world::Match& match) {
    std::string out = fmt::format("{{\"hz\":12,\"teams\":[{},{}],\"players\":[", json_string(team_label(teams[0])),
                                  json_string(team_label(teams[1])));
    for (std::size_t i = 0; i < match.players.size(); ++i) {
        const auto& p = match.players[i];
        out += fmt::format("{}{{\"team\":{},\"role\":\"{}\"}}", i ? "," : "", p.team, role_word(p.role));
    }
    out += "],\"hoops\":[";
    for (std::size_t i = 0; i < match.hoops.size(); ++i) {
        const auto& h = match.hoops[i];
        out += fmt::format("{}[{},{},{},{}]", i ? "," : "", replay_number(h.pos[0]), replay_number(h.pos[1]),
                           replay_number(h.pos[2]), h.team);
    }
    out += "],\"events\":[";
    return out;
}

// The tick is halved to count in the replay's 12 frames a second, so ticks 48 and 49 both give
// frame 24. Double quotes in the text become single ones before json_string could escape them.
std::string event_text(const Line& line, bool first) {
    std::string text = line.text;
    for (char& c : text)
        if (c == '"') c = '\'';
    return fmt::format("{}[{},{},{}]", first ? "" : ",", line.tick / 2, json_string(line.word), json_string(text));
}

std::string frame_text(const std::vector<double>& frame, bool first) {
    std::string out = first ? "[" : ",[";
    for (std::size_t i = 0; i < frame.size(); ++i) {
        if (i) out += ',';
        // A number that is not finite is written as null, so the ones after it keep their places.
        out += replay_number(frame[i]);
    }
    out += ']';
    return out;
}

}  // namespace zvk_game::sim
