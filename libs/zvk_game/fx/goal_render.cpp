/*
 * Reads the goal effect's settings from text, one line at a time, into a GoalRender that already
 * holds its defaults. apply() checks the value first and then asks setting() for the address of
 * the named float, so a line that fails either step changes nothing. Later lines overwrite earlier
 * ones.
 */
#include "zvk_game/fx/goal_render.hpp"

#include <cmath>
#include <string>

#include "zvk_core/parse_float.hpp"
#include "zvk_core/text.hpp"
#include "zvk_formats/text_defs.hpp"

namespace zvk_game::fx {
namespace {

// Returns null for an unknown name. The two plain settings have no dot; the others split at the
// first dot into an element, matched in any case, and a field, matched exactly.
float* setting(GoalRender& g, std::string_view name) {
    if (name == "RotSpeed") return &g.RotSpeed;
    if (name == "Size") return &g.Size;
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return nullptr;
    const std::string_view element = name.substr(0, dot);
    const std::string_view field = name.substr(dot + 1);
    GoalTimes* times = nullptr;
    if (zvk_core::eq_ignore_ascii_case(element, "Ring")) times = &g.ring;
    else if (zvk_core::eq_ignore_ascii_case(element, "Flare")) times = &g.flare;
    else if (zvk_core::eq_ignore_ascii_case(element, "Sphere")) times = &g.sphere;
    if (times == nullptr) return nullptr;
    static constexpr std::string_view fields[] = {"StartTime",   "MidTime",   "EndTime", "FadeInTime",
                                                  "FadeOutTime", "SizeStart", "SizeMid", "SizeEnd"};
    for (std::size_t i = 0; i < 8; ++i) {
        // The position in `fields` is the index into GoalTimes, so the two orders must stay the
        // same.
        if (field == fields[i]) return &(*times)[i];
    }
    return nullptr;
}

}  // namespace

void GoalRender::apply(std::string_view text) {
    constexpr std::string_view prefix = "GoalRender.";
    std::size_t at = 0;
    // The last line sets `at` to size + 1, which ends the loop; an `at` equal to the size is an
    // empty last line.
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        const auto words = zvk_formats::text_defs::split_words(line);
        if (words.size() < 2) continue;
        const auto value = zvk_core::parse_f32(words[1]);
        // A parsed infinity or NaN stops here, before it can reach the size and time sums in
        // Fx::quads.
        if (!value || !std::isfinite(*value)) continue;
        if (!words[0].starts_with(prefix)) continue;
        if (float* slot = setting(*this, words[0].substr(prefix.size()))) *slot = *value;
    }
}

}  // namespace zvk_game::fx
