// Console scripts run against the whole console table.
#include "fuzz/input.hpp"
#include "zvk_sim/console.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const zvk_sim::console::Console fresh;
    zvk_sim::console::Console console = fresh;
    (void)console.run_script({data, size});
    return 0;
}
