#pragma once
// The picture's fade around a goal: out over 18 ticks (or dark at once
// when a special or uber move scored it), dark while the match plays on
// to its kick-off, then frozen for the 12 ticks of the fade-in.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "zvk_render/overlay.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_game::play {

inline constexpr std::uint32_t fade_out_ticks = 18;
inline constexpr std::uint32_t fade_in_ticks = 12;

// Reads events not seen before into a fade word (0 to 3), its tick counter
// and the kick-off mark: a goal sets the word to 1 (fading out), or to 2
// (dark) when a special or uber move of its tick is among `fresh`, and
// clears the counter and the mark; a kick-off marks a word that is not 0.
void scan_goals(std::span<const zvk_sim::world::Event> fresh, std::uint8_t& word, std::uint32_t& counter,
                bool& kick_off_seen);
// One tick of a fade word: fading out for `fade_out_ticks`, dark until the
// kick-off mark, fading in for `fade_in_ticks`; true when the fade-in starts.
bool advance_fade(std::uint8_t& word, std::uint32_t& counter, bool kick_off_seen);
// How dark a fade word and its counter make the picture, 0 to 1.
float fade_amount(std::uint8_t word, std::uint32_t counter);

struct Fade {
    enum Word : std::uint8_t { None = 0, FadingOut = 1, Dark = 2, FadingIn = 3 };
    std::uint8_t word = None;
    std::uint32_t counter = 0;
    bool kick_off_seen = false;
    std::size_t index = 0;  // the first event not looked at yet

    // The match does not step: fading in, or dark after the kick-off.
    bool frozen() const { return word == FadingIn || (word == Dark && kick_off_seen); }
    // Looks at the events from `index` on, then moves `index` to the end.
    void scan(std::span<const zvk_sim::world::Event> events);
    // One tick of the fade; true when the fade-in starts (the whistle).
    bool advance();
    // How dark the picture is, 0 to 1.
    float amount() const;
};

// The overlay's quads of one frame: the black quad over the whole span at
// `amount`, then the HUD's quads with their alpha faded by the same amount.
std::vector<zvk_render::overlay::OverlayQuad> faded_quads(float amount, const std::array<float, 4>& span,
                                                          std::vector<zvk_render::overlay::OverlayQuad> hud);

}  // namespace zvk_game::play
