// Runs a seeded headless match for N ticks and prints one state checksum
// per tick, in hexadecimal. Usage: zvk_sim_driver [SEED [TICKS]]
// The match uses the stock console values and the sample formation
// database of the test writers, starting from the toss.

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
        m.step();
        std::printf("%016llx\n", static_cast<unsigned long long>(m.checksum()));
    }
    return 0;
}
