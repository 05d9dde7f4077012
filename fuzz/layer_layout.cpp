// A screen layout file as a pack holds it: whatever reads must write again
// and read back to the same layout.
#include <cstdlib>
#include <string_view>

#include "zvk_frontend/layouts/records.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using zvk_frontend::layouts::LayerLayout;
    auto layout = LayerLayout::from_ron(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!layout) return 0;
    auto again = LayerLayout::from_ron(layout->to_ron());
    if (!again || !(*again == *layout)) std::abort();
    layout->tidy();
    (void)layout->to_ron();
    return 0;
}
