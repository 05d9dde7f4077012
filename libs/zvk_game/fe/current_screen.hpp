#pragma once
// The front-end flow's current screen as the tools and the live game ask
// about it, and the answer they give a screen's cutscene request.

#include <cstddef>
#include <ostream>
#include <vector>

#include "zvk_frontend/session/flow.hpp"
#include "zvk_vrell/screens/manager.hpp"

namespace zvk_game::fe {

// The current screen's built record; null without one.
const zvk_vrell::screens::Screen* current_screen(const zvk_frontend::session::Flow& flow);
// The same while its layers are loaded (built or later); else null.
const zvk_vrell::screens::Screen* loaded_screen(const zvk_frontend::session::Flow& flow);
// That screen's layers (into the host's layer list), none without it; a
// copy, for the scripts that hear them may change the screens.
std::vector<std::size_t> loaded_layers(const zvk_frontend::session::Flow& flow);

// The current screen, when loaded, hears that the cutscene it asked for is
// over (the general message 2 to each of its layers); a layer's error is
// told as "cutscene end: {}".
void tell_cutscene_over(zvk_frontend::session::Flow& flow, std::ostream& err);

// For a run that plays no cutscenes: each frame, a cutscene request among
// the engine events that came since the last look is over at once (told
// once, however many came).
struct CutsceneAnswers {
    std::size_t seen = 0;  // engine events looked at

    void frame(zvk_frontend::session::Flow& flow, std::ostream& err);
};

}  // namespace zvk_game::fe
