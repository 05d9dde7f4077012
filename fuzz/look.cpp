// Stadium looks: a look file that reads writes a file that reads back to
// the same text; the same bytes as override text never break the record.
#include "fuzz/input.hpp"
#include "zvk_render/remaster/settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = zvk_fuzz::text_of({data, size});
    zvk_render::remaster::Settings applied;
    (void)applied.apply(text);
    (void)applied.to_look_file();
    auto look = zvk_render::remaster::Settings::from_text(text);
    if (!look) return 0;
    const std::string written = look->to_look_file();
    auto again = zvk_render::remaster::Settings::from_text(written);
    if (!again || again->to_look_file() != written) __builtin_trap();
    return 0;
}
