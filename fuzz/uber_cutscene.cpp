// A team description's special-move line: any bytes give a name or none,
// and a name is never empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "zvk_game/fematch/uber.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto name = zvk_game::fematch::uber_line({data, size});
    if (name && name->empty()) std::abort();
    return 0;
}
