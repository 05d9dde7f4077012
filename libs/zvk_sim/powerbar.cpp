/*
 * Credits and debits two teams that share one power bar, which is full when their main shares
 * reach 1.0 together; filling it starts the seeker game and stops further credit.
 */
#include "zvk_sim/powerbar.hpp"

#include "zvk_sim/vec.hpp"

namespace zvk_sim::powerbar {

bool PowerBar::add(std::size_t t, bool charge, double x) {
    if (seeker_game) return false;
    const std::size_t o = 1 - t;
    const double before = main[t] + main[o];
    main[t] = clamp(main[t] + x, 0.0, 1.0);
    total[t] = clamp(total[t] + x, 0.0, 1.0);
    if (charge) {
        for (std::size_t k = 0; k < 4; ++k) {
            const bool on = k < 3 ? unlocked[k] : uber[t];
            const double pot = pots[t][k] >= 0.0 ? pots[t][k] : 0.0;
            sub[t][k] = on ? clamp(sub[t][k] + x, 0.0, pot) : 0.0;
        }
    }
    if (main[t] + main[o] >= 1.0) {
        // The crediting team loses the excess: at 0.7 against 0.4 it ends with 0.6.
        main[t] = 1.0 - main[o];
        if (before < 1.0) {
            seeker_game = true;
            return true;
        }
    }
    return false;
}

void PowerBar::penalise(std::size_t t, double x) {
    main[t] = fmax(main[t] - x, 0.0);
    total[t] = fmax(total[t] - x, 0.0);
}

}  // namespace zvk_sim::powerbar
