// zvk_game_data_cache DIR: writes the synthetic game data once to DIR/data
// for a test run, so that the test processes copy it (see write_all).
#include <cstdio>

#include "testing/game_data/game_data.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zvk_game_data_cache DIR\n");
        return 2;
    }
    if (auto written = zvk_testing::game_data::write_cache(argv[1]); !written) {
        std::fprintf(stderr, "zvk_game_data_cache: %s\n", written.error().c_str());
        return 1;
    }
    return 0;
}
