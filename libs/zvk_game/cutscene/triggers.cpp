/*
 * Turns parsed trigger lists into a lookup table and reads cutscene timing out of it. add_triggers
 * fills the table, entry_for finds a clip's entry, and timed, cut_of and lens_of interpret the
 * trigger names, some of which carry a number as a text suffix. The pointer from entry_for points
 * into the table, so adding more lists can leave it dangling.
 */
#include "zvk_game/cutscene/triggers.hpp"

#include <cmath>
#include <optional>

#include "zvk_core/parse_float.hpp"
#include "zvk_core/text.hpp"

namespace zvk_game::cutscene {
namespace {

constexpr std::string_view kSlowOn = "ON_CS_SLOWMO_";
constexpr std::string_view kSlowOff = "OFF_CS_SLOWMO";
constexpr std::string_view kLens = "CS_CAM_LENS_";

std::optional<double> number(std::string_view text) { return zvk_core::parse_f64(zvk_core::trim_white_space(text)); }

}  // namespace

void add_triggers(std::vector<TriggerEntry>& table, const zvk_formats::btf::Btf& file) {
    for (const auto& list : file.lists) {
        TriggerEntry entry{list.name ? zvk_core::ascii_lower(*list.name) : std::string(), {}};
        for (const auto& trigger : list.triggers) {
            if (trigger.name) entry.triggers.push_back({*trigger.name, trigger.values});
        }
        // A list without a name or without named triggers still gets an entry. Repeated clip names
        // stay too, and entry_for then returns the earlier one.
        table.push_back(std::move(entry));
    }
}

const TriggerEntry* entry_for(const std::vector<TriggerEntry>& table, std::string_view clip) {
    const std::string lower = zvk_core::ascii_lower(clip);
    for (const auto& entry : table) {
        if (entry.clip == lower) return &entry;
    }
    return nullptr;
}

Timed timed(const TriggerEntry& entry, std::string_view actor) {
    Timed out;
    for (const auto& trigger : entry.triggers) {
        const std::string_view name = trigger.name;
        if (name.starts_with(kSlowOn)) {
            const std::string_view rest = name.substr(kSlowOn.size());
            if (const auto rate = number(rest)) {
                // The off trigger is matched by the raw suffix text, not by its value:
                // ON_CS_SLOWMO_0.5 pairs with OFF_CS_SLOWMO_0.5, not with OFF_CS_SLOWMO_0.50.
                const std::string off = std::string(kSlowOff) + "_" + std::string(rest);
                const NamedTrigger* end = nullptr;
                for (const auto& t : entry.triggers) {
                    if (t.name == off) {
                        end = &t;
                        break;
                    }
                }
                for (const float v : trigger.values) {
                    // All start times share the off trigger's first value as their end; without
                    // one, a segment ends where it starts.
                    const double e = end && !end->values.empty() ? end->values.front() : v;
                    const Segment segment{v, e, *rate};
                    // A rate of 0, below 0 or not a number would stall or reverse the clock.
                    if (usable(segment)) out.segments.push_back(segment);
                }
                continue;
            }
        }
        // An ON_CS_SLOWMO_ name without a readable number gets past this line and becomes an
        // ordinary event; camera and slow-motion-off names don't.
        if (name.starts_with("CS_CAM_") || name.starts_with(kSlowOff)) continue;
        for (const float v : trigger.values) out.events.push_back({std::string(actor), trigger.name, v});
    }
    return out;
}

double cut_of(const TriggerEntry* entry) {
    if (!entry) return -1.0;
    for (const auto& t : entry->triggers) {
        // The first match decides even when it has no values; a later CS_CAM_CUT is not consulted.
        if (t.name == "CS_CAM_CUT") return t.values.empty() ? -1.0 : t.values.front();
    }
    return -1.0;
}

double lens_of(const TriggerEntry* entry) {
    if (!entry) return 17.0;
    for (const auto& t : entry->triggers) {
        if (!std::string_view(t.name).starts_with(kLens)) continue;
        // A lens of 0, below 0 or not a number would give no field of view.
        const auto mm = number(std::string_view(t.name).substr(kLens.size()));
        if (mm && std::isfinite(*mm) && *mm > 0) return *mm;
    }
    return 17.0;
}

}  // namespace zvk_game::cutscene
