#include "zvk_game/program/fail.hpp"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

namespace zvk_game {

void fail(std::string_view message) {
    // Whatever a command printed before it failed goes out first.
    std::fflush(stdout);
    fmt::print(stderr, "zvk-game: {}\n", message);
    std::exit(1);
}

}  // namespace zvk_game
