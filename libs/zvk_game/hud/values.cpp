/*
 * Turns the state of a challenge or a match into the named values a HUD scene is drawn from. Both
 * builders start from the scene's own defaults and overwrite names, so a name they do not set
 * keeps its default. Nothing is kept between calls: the same input gives the same values, and
 * animation comes from the tick counts alone.
 */
#include "zvk_game/hud/values.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

namespace zvk_game::hud {

using zvk_hud::Value;

namespace {

// Scene numbers are floats, so a whole number above 16777216 may be rounded.
Value scalar(double x) { return Value{Value::Scalar{static_cast<float>(x)}}; }
Value flag(bool b) { return Value{Value::Flag{b}}; }
Value text(std::string_view t) { return Value{Value::Text{std::string(t)}}; }

// NaN gives 0, so the scene never sees it through a clamp.
float clamp01(float x) { return x > 0 ? std::min(x, 1.0f) : 0.0f; }
// Expects 0 to 1 and eases in and out: 0.25 gives 0.15625, 0.5 gives 0.5.
float smoothstep(float x) { return x * x * (3 - 2 * x); }

// Number of buttons for a kind, kind 4 giving 5. The range is tested before the index is formed,
// so any other kind gives 12.
std::int32_t passes_of(std::int32_t kind) {
    constexpr std::array<std::int32_t, 6> passes{10, 3, 1, 5, 3, 3};
    return kind >= 1 && kind <= 6 ? passes[static_cast<std::size_t>(kind - 1)] : 12;
}

// Any result other than 2 and 3 is red, 0 included; a pass not yet done never comes here.
std::string_view button_of(std::uint32_t result) {
    switch (result) {
        case 2: return "Challenge_button_yellow";
        case 3: return "Challenge_button_green";
        default: return "Challenge_button_red";
    }
}

// Indexed by move, in the same order as `pots`, `sub` and `unlocked`.
constexpr std::array<std::string_view, 3> ready_cards{"dodge_button_active", "rammet_button_active",
                                                      "specialmove_button_active"};

}  // namespace

// Clamped before dividing, so -30 gives 0 and not -1; part seconds are dropped, so 47 gives 1.
std::int32_t clock_seconds(std::int32_t ticks) { return std::max(ticks, 0) / 24; }

std::int32_t countdown(std::int32_t ticks) {
    // In 64 bits: 72 minus the most negative clock does not fit 32.
    const std::int64_t left = (std::int64_t{72} - ticks) / 24;
    // Tick 0 leaves 3, capped to 2, and shows 3; tick 25 leaves 47 / 24 = 1 and shows 2; tick 49
    // leaves 0 and shows 1. The caps hold 3 before the start and 1 after the end.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(left, 0, 2)) + 1;
}

zvk_hud::Values challenge_values(const zvk_hud::Scene& scene, const Challenge& challenge) {
    zvk_hud::Values values = zvk_hud::Values::defaults(scene);
    const std::int32_t passes = passes_of(challenge.kind);
    values.set("passes", scalar(passes));
    // The kind sets the number of buttons, so surplus results are ignored and missing ones show as
    // empty.
    for (std::int32_t i = 0; i < passes; ++i) {
        const auto at = static_cast<std::size_t>(i);
        values.set(fmt::format("button.{}", i),
                   text(at < challenge.results.size() ? button_of(challenge.results[at]) : "Challenge_button_empty"));
    }
    values.set("clock", scalar(clock_seconds(challenge.clock)));
    values.set("counting", flag(challenge.counting));
    values.set("countdown", scalar(countdown(challenge.clock)));
    return values;
}

zvk_hud::Values match_values(const zvk_hud::Scene& scene, const zvk_sim::world::Match& match,
                             const std::array<std::string_view, 2>& teams, const std::array<TeamColour, 2>& colours) {
    zvk_hud::Values values = zvk_hud::Values::defaults(scene);
    const auto& race = match.race;
    // Outside a race these leave the power bars at full size.
    float appear = 0, glow = 1;
    if (race) {
        // Seconds since the end of the race's first second. At 36 ticks it is 0.5 and the gauges
        // are half in; at 48 they are fully in and the glow starts to fade, half gone at 54 and
        // gone at 60.
        const float r = static_cast<float>(race->ticks) / 24.0f - 1.0f;
        appear = smoothstep(clamp01(r));
        glow = 1 - smoothstep(clamp01((r - 1) * 2));
    }
    values.set("seeker.appear", scalar(appear));
    values.set("seeker.glow", scalar(glow));

    const auto& bar = match.power_bar;
    for (std::size_t t = 0; t < 2; ++t) {
        const std::string_view side = t == 0 ? "left" : "right";
        const zvk_sim::world::Team& team = match.teams[t];
        // The power bar shrinks as the gauges come in: 0.8 with `appear` at 0.5 gives 0.4.
        values.set(fmt::format("power.{}", side), scalar(bar.main[t] * (1.0 - double(appear))));
        values.set(fmt::format("score.{}", side), scalar(team.score));
        values.set(fmt::format("team.{}", side), text(teams[t]));
        // Grey stands in for a colour whose texture did not load.
        const std::array<float, 3> rgb = colours[t].value_or(std::array<float, 3>{0.5f, 0.5f, 0.5f});
        values.set(fmt::format("colour.{}", side), Value{Value::Colour{{rgb[0], rgb[1], rgb[2], 1}}});
        values.set(fmt::format("cards.{}", side), flag(!race && team.human));
        for (std::size_t move = 0; move < 3; ++move) {
            const double pots = bar.pots[t][move];
            // Without the test above zero, a move with no pots would count as ready, since 0 is
            // within any `sub` that is not negative.
            const bool ready = bar.unlocked[move] && 0 < pots && pots <= bar.sub[t][move];
            values.set(fmt::format("card.{}.{}", side, move), text(ready ? ready_cards[move] : "STO_buttons_empty"));
        }
        if (race) {
            const zvk_sim::race::Seeker& seeker = race->seekers[t];
            values.set(fmt::format("seeker.{}.level", side), scalar(clamp01(static_cast<float>(seeker.level))));
            // Compares the raw level, not the clamped one; a NaN level compares false and gives
            // red unless the seeker is boosting.
            const bool green = seeker.boosting || seeker.level >= match.race_rules.minimum_boost_level;
            values.set(fmt::format("seeker.{}.bar", side),
                       text(green ? "seeker_power_bar_green" : "seeker_power_bar_red"));
        }
    }
    values.set("seeker_game", flag(bar.seeker_game));
    values.set("race", flag(race.has_value()));
    return values;
}

}  // namespace zvk_game::hud
