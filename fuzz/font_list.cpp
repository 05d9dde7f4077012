// Font lists ("fonts.txt") applied over the default list, and the input as
// an old font's file name.
#include <string_view>

#include "zvk_text/font_list.hpp"
#include "zvk_text/style.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto list = zvk_text::FontList::parse_onto(zvk_text::FontList::defaults(), text, "packs/p");
    if (list) {
        for (const auto& [family, files] : list->faces) (void)zvk_text::Style::of(family);
    } else {
        (void)list.error().text();
    }
    (void)zvk_text::Style::of(text);
    return 0;
}
