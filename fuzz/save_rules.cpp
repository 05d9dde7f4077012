// A save-rules file as the game and the launcher read it: whatever it holds reads as
// a list or an error, and a list that reads writes back to itself.
#include <cstdint>
#include <string_view>

#include "zvk_packs/save_rules.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace rec = zvk_packs;
    const auto rules = rec::parse_rules({reinterpret_cast<const char*>(data), size});
    if (!rules) return 0;
    const auto text = rec::rules_text(*rules);
    if (!text) __builtin_trap();
    const auto again = rec::parse_rules(*text);
    if (!again || *again != *rules) __builtin_trap();
    return 0;
}
