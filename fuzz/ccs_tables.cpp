// Crowd-cutscene tables: any text reads into tables, and their lookups
// answer within them.
#include <cstddef>
#include <cstdint>

#include "zvk_core/text.hpp"
#include "zvk_game/ccs/tables.hpp"

// Reads the input as text and looks up one fixed row, then follows that row's record to its cast,
// cutscenes and outro.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto t = zvk_game::ccs::Tables::parse(zvk_core::utf8_lossy({data, size}));
    if (const auto row = t.find("E", "CWR", "VSK", "BKZ")) {
        const auto& record = t.records[*row];
        (void)t.cast(record);
        // The picks start from the input's length, so the same input gives the same starting
        // state.
        std::uint32_t state = static_cast<std::uint32_t>(size);
        for (std::uint32_t e = 0; e < 6; ++e)
            if (const auto key = record.pick(e, state)) (void)t.cutscene(*key);
        (void)record.outro("ENG");
    }
    return 0;
}
