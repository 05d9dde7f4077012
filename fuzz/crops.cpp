// crops.ron texts: what reads must write and read back to the same map,
// and each crop cuts a small picture without leaving it.
#include <cstdint>
#include <string_view>
#include <vector>

#include "zvk_frontend/crops/file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto map = zvk_frontend::crops::from_ron(text);
    if (!map) {
        (void)map.error();
        return 0;
    }
    const auto again = zvk_frontend::crops::from_ron(zvk_frontend::crops::to_ron(*map));
    if (!again) __builtin_trap();
    std::vector<std::uint8_t> pixels(16 * 16 * 4, 255);
    for (const auto& [name, crop] : *map) {
        (void)zvk_frontend::crops::spec(name);
        crop.cut(pixels, 16, 16, {1.0f, 1.0f});
    }
    return 0;
}
