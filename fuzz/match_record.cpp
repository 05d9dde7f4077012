// One line of the match log as the launcher reads it: whatever it holds
// reads as a record or an error, and a record that reads writes back to a
// line that reads as the same record.
#include <cstdint>
#include <string_view>

#include "zvk_packs/match_record.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto record = zvk_packs::parse_match({reinterpret_cast<const char*>(data), size});
    if (!record) return 0;
    const auto line = zvk_packs::match_line(*record);
    if (!line) __builtin_trap();
    const auto again = zvk_packs::parse_match(*line);
    if (!again || *again != *record) __builtin_trap();
    return 0;
}
