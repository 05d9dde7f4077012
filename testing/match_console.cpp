#include "testing/match_console.hpp"

#include <cstdint>
#include <span>

namespace zvk_testing {

zvk_sim::console::Console match_console(bool weights) {
    zvk_sim::console::Console c;
    if (!weights) return c;
    const std::span<const std::uint8_t> text{reinterpret_cast<const std::uint8_t*>(defence_weights_script.data()),
                                             defence_weights_script.size()};
    for (std::size_t side = 0; side < 2; ++side) {
        c.team = side;
        // The script is fixed text whose every line the table knows.
        (void)c.run_script(text);
    }
    c.team = 0;
    return c;
}

}  // namespace zvk_testing
