// Font files: a face FreeType accepts bakes into an atlas at two sizes; a
// refused one leaves the atlas with ImGui's own font.
#include <imgui.h>

#include "gui/fonts.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    gui::Fonts fonts;
    if (!fonts.add_font("face", std::vector<std::uint8_t>(data, data + size))) return 0;
    fonts.set_family("body", {"face"});
    fonts.font("body", 13);
    fonts.font("body", 36);
    ImFontAtlas atlas;
    fonts.build(atlas, 1);
    if (atlas.Fonts.empty()) __builtin_trap();
    return 0;
}
