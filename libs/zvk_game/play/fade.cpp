/*
 * Turns the match's event list into a fade state, moves that state on once per tick and darkens a
 * frame's quads by it. The free functions work on a bare word, counter and kick-off mark; the Fade
 * methods hand them their own fields and add the index into the event list. A scan sets the word
 * and the mark, an advance reads the mark and moves the word on, and the amount is worked out from
 * word and counter without changing either.
 */
#include "zvk_game/play/fade.hpp"

#include <algorithm>

namespace zvk_game::play {

using zvk_sim::world::EventKind;

void scan_goals(std::span<const zvk_sim::world::Event> fresh, std::uint8_t& word, std::uint32_t& counter,
                bool& kick_off_seen) {
    for (const auto& event : fresh) {
        if (event.kind == EventKind::Goal) {
            // The whole batch is searched, so a move listed after the goal counts as much as one
            // before it.
            const bool by_move = std::any_of(fresh.begin(), fresh.end(), [&](const zvk_sim::world::Event& other) {
                return (other.kind == EventKind::SpecialMove || other.kind == EventKind::UberMove) &&
                       other.tick == event.tick;
            });
            word = by_move ? Fade::Dark : Fade::FadingOut;
            counter = 0;
            kick_off_seen = false;
        } else if (event.kind == EventKind::Restart && word != Fade::None) {
            kick_off_seen = true;
        }
    }
}

void Fade::scan(std::span<const zvk_sim::world::Event> events) {
    // The clamp gives an empty batch when the list is shorter than `index`, where subspan would be
    // out of range.
    scan_goals(events.subspan(std::min(index, events.size())), word, counter, kick_off_seen);
    index = events.size();
}

bool advance_fade(std::uint8_t& word, std::uint32_t& counter, bool kick_off_seen) {
    switch (word) {
        case Fade::FadingOut:
            if (++counter >= fade_out_ticks) word = Fade::Dark;
            return false;
        case Fade::Dark:
            if (!kick_off_seen) return false;
            word = Fade::FadingIn;
            // After a fade-out the counter still holds 18, which would end the fade-in on its
            // first tick.
            counter = 0;
            return true;
        case Fade::FadingIn:
            if (++counter >= fade_in_ticks) word = Fade::None;
            return false;
        default: return false;
    }
}

float fade_amount(std::uint8_t word, std::uint32_t counter) {
    switch (word) {
        case Fade::FadingOut: return std::min(static_cast<float>(counter) / fade_out_ticks, 1.0f);
        case Fade::Dark: return 1.0f;
        // Falls as the counter rises: 3 of 12 ticks gives 0.75.
        case Fade::FadingIn: return 1.0f - static_cast<float>(counter) / fade_in_ticks;
        default: return 0.0f;
    }
}

bool Fade::advance() { return advance_fade(word, counter, kick_off_seen); }

float Fade::amount() const { return fade_amount(word, counter); }

std::vector<zvk_render::overlay::OverlayQuad> faded_quads(float amount, const std::array<float, 4>& span,
                                                          std::vector<zvk_render::overlay::OverlayQuad> hud) {
    std::vector<zvk_render::overlay::OverlayQuad> out;
    out.reserve(hud.size() + 1);
    if (amount > 0) {
        zvk_render::overlay::OverlayQuad black;
        const float a = std::min(amount, 1.0f);
        const std::array<std::array<float, 2>, 4> corners{{{span[0], span[1]}, {span[2], span[1]},
                                                           {span[0], span[3]}, {span[2], span[3]}}};
        // Bit 0 of k picks the second x and bit 1 the second y, so k = 2 is (span[0], span[3])
        // with texture coordinate (0, 1).
        for (std::size_t k = 0; k < 4; ++k)
            black.corners[k] = {corners[k], {static_cast<float>(k & 1), static_cast<float>(k >> 1)}, {0, 0, 0, a}};
        black.texture = 0;
        black.key = 0;
        black.blend = 2;
        out.push_back(black);
        const float keep = std::max(1.0f - amount, 0.0f);
        for (auto& quad : hud)
            for (auto& corner : quad.corners) corner.colour[3] *= keep;
    }
    out.insert(out.end(), hud.begin(), hud.end());
    return out;
}

}  // namespace zvk_game::play
