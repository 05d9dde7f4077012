// Runs a seeded headless match for N ticks and prints one state checksum
// per tick, in hexadecimal. Usage: zvk_sim_driver [SEED [TICKS]]
// The match uses the stock console values and the sample formation
// database of the test writers, starting from the toss. The team update is
// not built yet, so the driver stands in for it in two ways: it steers team
// 0's active player with a fixed stick pattern, and at tick 120 it ends the
// toss with a shot by team 1, so that the goal, the restart and the
// hand-over to the keeper are part of the run.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "testing/formotion_writer.hpp"
#include "zvk_sim/world.hpp"

int main(int argc, char** argv) {
    const unsigned long seed = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1234;
    const unsigned long ticks = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000;
    const zvk_sim::console::Console console;
    zvk_sim::world::Match m(console, static_cast<std::uint32_t>(seed));
    m.use_formotions(zvk_testing::sample_formotion_db());
    m.start_toss();
    for (unsigned long t = 0; t < ticks; ++t) {
        zvk_sim::handling::Call call;
        call.stick = {(t / 24) % 2 == 0 ? 1.0 : -0.5, 0.0, (t / 36) % 2 == 0 ? 0.5 : -1.0};
        m.teams[0].call = call;
        if (t == 120) {
            m.kick_off.reset();
            // Close to the hoop, out of every chaser's reach.
            m.ball_pos = {84.0, 20.0, 0.0};
            m.flight = zvk_sim::world::Flight{false, zvk_sim::world::flight::Shot{1, 1}, m.tick, m.tick + 6,
                                              m.ball_pos, {90.0, 20.0, 0.0}};
        }
        m.step();
        std::printf("%016llx\n", static_cast<unsigned long long>(m.checksum()));
    }
    return 0;
}
