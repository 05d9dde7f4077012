#pragma once
// What the live game makes of a playing cutscene's clock and events: the
// subtitle an event name shows or hides, and when the cutscene is over.

#include <cstdint>
#include <optional>
#include <string_view>

namespace zvk_game::live {

// The front end's text key of a subtitle and whether it shows (else hides).
struct Subtitle {
    std::uint32_t key = 0;
    bool show = true;
    bool operator==(const Subtitle&) const = default;
};

// "CS_SUBT_{name}" shows the key "ENG_CS_{name}", "CS_SUBT_{name}_END" hides
// it; none for any other event name.
std::optional<Subtitle> subtitle(std::string_view event);

// Where a playing cutscene stands this frame.
struct CutsceneMoment {
    double clock = 0;
    double length = 0;  // stretched by its slow motion
    bool skip = false;
    bool from_match = false;
    bool leave_match = false;  // a kind-18 event came this frame
};

// The length is reached, a skip was asked for, or the player left the
// match of a match's cutscene; the intro outlives leaving a match.
bool cutscene_over(const CutsceneMoment& moment);

}  // namespace zvk_game::live
