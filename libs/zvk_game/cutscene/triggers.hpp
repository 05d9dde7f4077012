#pragma once
// What a cutscene folder's trigger lists mean: camera cuts and lenses,
// slow-motion segments and timed events. Pure functions over parsed files.

#include <string>
#include <string_view>
#include <vector>

#include "zvk_formats/btf.hpp"
#include "zvk_game/cutscene/timing.hpp"

namespace zvk_game::cutscene {

struct NamedTrigger {
    std::string name;
    std::vector<float> values;  // seconds from the clip's start
};

// One trigger list: the clip it belongs to (lower case, empty without a
// name) and its named triggers.
struct TriggerEntry {
    std::string clip;
    std::vector<NamedTrigger> triggers;
};

// Appends every list of the file, keeping only the triggers with a name.
void add_triggers(std::vector<TriggerEntry>& table, const zvk_formats::btf::Btf& file);

// The first entry for a clip name (compared in lower case), or none.
const TriggerEntry* entry_for(const std::vector<TriggerEntry>& table, std::string_view clip);

// What one ROLE block's entry gives.
struct Timed {
    std::vector<Segment> segments;
    std::vector<CsEvent> events;
};
Timed timed(const TriggerEntry& entry, std::string_view actor);

// A camera's cut time: the first CS_CAM_CUT's first value, else -1.
double cut_of(const TriggerEntry* entry);
// A camera's focal length: the first CS_CAM_LENS_ number that is a finite
// length above 0, else 17 mm.
double lens_of(const TriggerEntry* entry);

}  // namespace zvk_game::cutscene
