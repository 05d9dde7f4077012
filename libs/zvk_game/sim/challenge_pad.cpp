// The challenge tool's scripted human: the switches that drive it and the
// pad it gives each tick.

#include <algorithm>
#include <cmath>
#include <limits>

#include "zvk_core/cast.hpp"
#include "zvk_core/parse_float.hpp"
#include "zvk_game/sim/challenge.hpp"

namespace zvk_game::sim {

namespace {

// The numbers of a comma-separated list, skipping entries that do not read.
std::vector<double> numbers(std::string_view text) {
    std::vector<double> out;
    std::size_t at = 0;
    while (true) {
        const std::size_t comma = text.find(',', at);
        std::string_view entry = text.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
        const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
        while (!entry.empty() && blank(entry.front())) entry.remove_prefix(1);
        while (!entry.empty() && blank(entry.back())) entry.remove_suffix(1);
        if (auto value = zvk_core::parse_f64(entry)) out.push_back(*value);
        if (comma == std::string_view::npos) break;
        at = comma + 1;
    }
    return out;
}

}  // namespace

std::uint32_t challenge_ticks(double seconds) {
    if (!(seconds > 0.0)) return 720;
    return zvk_core::saturating_cast<std::uint32_t>(seconds * 24.0);
}

std::vector<std::uint32_t> pass_ticks(std::string_view text) {
    std::vector<std::uint32_t> ticks;
    for (double seconds : numbers(text)) ticks.push_back(zvk_core::saturating_cast<std::uint32_t>(seconds * 24.0));
    return ticks;
}

std::optional<StickWindow> stick_window(std::string_view text) {
    const std::vector<double> n = numbers(text);
    if (n.size() != 4) return std::nullopt;
    // The stick reaches the simulation, which a NaN or a huge axis would spoil.
    if (!std::isfinite(n[2]) || !std::isfinite(n[3])) return std::nullopt;
    return StickWindow{n[0], n[1], std::clamp(n[2], -1.0, 1.0), std::clamp(n[3], -1.0, 1.0)};
}

std::optional<std::uint64_t> trace_index(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

Scripted scripted_input(const zvk_sim::world::Match& match, const zvk_sim::challenge::Challenge& challenge,
                        std::span<const std::uint32_t> passes, const std::optional<StickWindow>& stick,
                        std::uint32_t i) {
    Scripted out;
    // The latest pass tick whose window of 12 ticks holds i; widened so that
    // a tick near the top of the range has a window too.
    std::optional<std::uint32_t> pass;
    for (std::uint32_t t : passes)
        if (t <= i && std::uint64_t{i} < std::uint64_t{t} + 12 && (!pass || t > *pass)) pass = t;

    const auto& team = match.teams[0];
    std::optional<zvk_sim::Index> player = match.holder ? match.holder : team.active;
    if (player && *player >= match.players.size()) player.reset();

    if (pass && player) {
        const zvk_sim::Vec3& from = match.players[*player].pos;
        const zvk_sim::Vec3& ring = challenge.rings[challenge.green % challenge.rings.size()];
        const double dx = ring[0] - from[0], dz = ring[2] - from[2];
        const double l = std::max(std::sqrt(dx * dx + dz * dz), 0.000001);
        out.input.stick = {dx / l, 0, dz / l};
        out.input.action_pressed = i == *pass;
        out.input.action_held = std::uint64_t{i} < std::uint64_t{*pass} + 4;
        out.pass = pass;
        return out;
    }
    if (stick) {
        const double now = i / 24.0;
        out.stick_on = stick->from <= now && now < stick->to;
        if (out.stick_on) out.input.stick = {stick->x, 0, stick->z};
    }
    return out;
}

}  // namespace zvk_game::sim
