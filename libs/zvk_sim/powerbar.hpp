#pragma once
// The two teams' shared power bar and their ability sub-charges.

#include <array>

namespace zvk_sim::powerbar {

struct PowerBar {
    std::array<double, 2> main{};
    std::array<double, 2> total{};
    std::array<std::array<double, 4>, 2> sub{};   // dodge, Rammet, special move, uber move
    std::array<std::array<double, 4>, 2> pots{};  // the sub-charges' caps
    std::array<bool, 4> unlocked{};
    std::array<bool, 2> uber{};
    bool seeker_game = false;

    // Credits x to team t; true exactly when this call started the seeker
    // game. A negative or NaN pot caps its sub-charge at 0.
    bool add(std::size_t t, bool charge, double x);
    // Takes x from the team's main and total, never below 0.
    void penalise(std::size_t t, double x);

    bool operator==(const PowerBar&) const = default;
};

}  // namespace zvk_sim::powerbar
