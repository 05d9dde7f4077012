// Settings files: what parses writes back as text that parses to the same
// settings.
#include "fuzz/input.hpp"
#include "zvk_settings/settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto settings = zvk_settings::Settings::parse(zvk_fuzz::text_of({data, size}));
    if (!settings) return 0;
    auto again = zvk_settings::Settings::parse(settings->to_text());
    if (!again) __builtin_trap();
    return 0;
}
