// What a cutscene's script and trigger lists steer without a GPU: the
// trigger table into segments, events, cuts and lenses; the two clocks;
// fades and placement from the CUTSCENE block. Every number that reaches
// a picture is finite, every time a cutscene time, and every call returns.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "fuzz/input.hpp"
#include "zvk_formats/btf.hpp"
#include "zvk_formats/cs_script.hpp"
#include "zvk_game/cutscene/placement.hpp"
#include "zvk_game/cutscene/timing.hpp"
#include "zvk_game/cutscene/triggers.hpp"

namespace {

namespace cs = zvk_game::cutscene;

// Aborts on a broken rule, so that the fuzzer reports the input. Calls whose result is cast to
// void have only to return.
void check(bool ok) {
    if (!ok) std::abort();
}

void finite(const cs::Matrix& m) {
    for (const double v : m) check(std::isfinite(v));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [script_bytes, btf_bytes] = zvk_fuzz::split({data, size});
    // Stands in when the script has no CUTSCENE block, so the calls below run with no entries;
    // otherwise the first such block is used.
    cs::Block script{"CUTSCENE", "", {}};
    for (const auto& block : zvk_formats::cs_script::parse(script_bytes)) {
        if (block.kind == "CUTSCENE") {
            script = block;
            break;
        }
    }

    std::vector<cs::Segment> segments;
    std::vector<cs::CsEvent> events;
    double length = 0;
    if (auto file = zvk_formats::btf::Btf::parse(btf_bytes)) {
        std::vector<cs::TriggerEntry> table;
        cs::add_triggers(table, *file);
        for (const auto& entry : table) {
            auto timed = cs::timed(entry, "A");
            for (const auto& s : timed.segments) check(cs::usable(s));
            segments.insert(segments.end(), timed.segments.begin(), timed.segments.end());
            for (auto& e : timed.events) {
                // The length is the latest finite event time, held between 0 and 1e6: an event at
                // 5e9 counts as 1e6, and one at infinity is kept in the list but does not count.
                if (std::isfinite(e.time)) length = std::max(length, std::min(e.time, 1e6));
                events.push_back(std::move(e));
            }
            const double lens = cs::lens_of(&entry);
            check(std::isfinite(lens) && lens > 0 && std::isfinite(std::atan(12 / lens)));
            (void)cs::cut_of(&entry);
        }
    }

    constexpr double kInf = std::numeric_limits<double>::infinity();
    const double played = cs::wall_time(segments, length);
    // The played time may be infinite but not NaN, which is why the fade and the full sweep below
    // first test that it is finite.
    check(!std::isnan(played));
    // Times before the start, inside, at both ends and past them, then infinity and NaN: each must
    // still map to a finite cutscene time of at least 0.
    for (const double t : {-kInf, -1.0, 0.0, 0.5, length / 2, length, played, played + 1, 1e9, kInf,
                           std::numeric_limits<double>::quiet_NaN()}) {
        const double c = cs::cutscene_time(segments, length, t);
        check(std::isfinite(c) && c >= 0);
        // The cutscene time is capped at the length before it is turned back into wall time.
        check(!std::isnan(cs::wall_time(segments, std::min(c, length))));
        (void)cs::events_between(events, segments, length, t - 1, t);
        if (std::isfinite(played)) {
            const double f = cs::fade(script, played, t);
            check(f >= 0 && f <= 1);
        }
    }
    // One sweep from before the start to past the end may not return more events than there are.
    if (std::isfinite(played)) check(cs::events_between(events, segments, length, -1, played + 1).size() <= events.size());

    for (const char* key : {"EVENT_FRAME_OFFSET", "REPOSITION_OFFSET", "REORIENT_ANGLES"}) {
        for (const double v : cs::vec3(script, key)) check(std::isfinite(v));
    }
    const std::array<double, 6> hoops{3.75, 7.5, 0, 3.75, 7.5, 0};
    finite(cs::turned(script, hoops, cs::vec3(script, "REORIENT_ANGLES")[1] + 180));
    finite(cs::placed(script, {10, 5, 0}, {100, 5, 0}, std::nullopt));
    // Both points are the same here, so a direction taken between them would have zero length; the
    // matrix must be finite all the same.
    finite(cs::placed(script, {0, 0, 0}, {0, 0, 0}, cs::Vec3{1, 2, 3}));
    return 0;
}
