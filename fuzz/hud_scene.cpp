// HUD scene text: any text reads to a scene or an error, and a scene read
// writes text that reads back to the same scene and the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "zvk_hud/scene.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto scene = zvk_hud::Scene::from_ron(text);
    if (!scene) return 0;
    auto written = scene->to_ron();
    if (!written) return 0;  // nested beyond the limit: refused, never half-written
    auto back = zvk_hud::Scene::from_ron(*written);
    if (!back) std::abort();
    // A scene holding NaN equals nothing, itself included; its text still must.
    if (*scene == *scene && !(*back == *scene)) std::abort();
    auto again = back->to_ron();
    if (!again || *again != *written) std::abort();
    return 0;
}
