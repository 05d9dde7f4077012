#pragma once
// The synthetic game's front end: the screens of testing/fe_front grown
// into a game's flow. The title greets the player and the menu speaks;
// reaching the menu enters the front end, which shows the backdrop stadium
// "sum_fe" with its hoops and banners behind it (the title, which loads it
// too, shows its own picture only); the menu's first entry leads to the
// exhibition, whose screen picks France against England at the england
// stadium through its load sets. The exhibition's first entry saves to the
// memory card on a saving screen, its second goes on to the match's own
// screen, which plays the match. The menu's second entry leads to a
// training challenge's briefing, the third to the options.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "testing/exe_writer.hpp"
#include "testing/fe_front.hpp"

namespace zvk_testing::game_data {

// The strings of the screens' captions and the menu's labels ("Options"
// is the base front end's own string).
inline constexpr std::uint32_t kOptionsText = 2, kExhibitionText = 3, kTrainingText = 4, kSavingText = 5;
// The front end's fonts are the pixel face at this scale, so a caption's
// advance is 4 units times it.
inline constexpr int kFontScale = 3;

// The English text of a caption's string; empty for another id.
std::string_view caption_text(std::uint32_t string);

struct GameFront {
    fe_front::Front front;
    // The load sets of the old executable's table, the front end's own
    // first (one package "FE_{name}" each) and then the match's.
    std::vector<exe::LoadSet> load_sets;
};

// The resources of the title (backdrop, crest, font) and of the menu's
// three buttons; the backdrop is every screen's but the menu's, the font
// every caption's and label's.
GameFront game_front(std::uint32_t backdrop, std::uint32_t crest, std::uint32_t font,
                     const std::array<std::uint32_t, 3>& buttons);

}  // namespace zvk_testing::game_data
