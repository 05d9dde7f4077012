// The two data-store values handed to the backdrop's flags.

#include <gtest/gtest.h>

#include <optional>

#include "zvk_game/fe/flag_store.hpp"

namespace {

using zvk_game::fe::FlagStore;

// One row: the values put in the data store, with nullopt for an entry left out, and the result
// wanted.
struct Case {
    std::optional<std::uint32_t> match_type, mark;
    FlagStore store;
};

// Low bytes decide: 0x1203 gives 3, 0x100 leaves the mark off and 0x80000042 sets it through 0x42.
TEST(FlagStore, LowBytesOfTheTwoEntriesAndNothingForAbsentOnes) {
    const Case cases[] = {
        {std::nullopt, std::nullopt, {0, false}},
        {0x1203, std::nullopt, {3, false}},
        {std::nullopt, 0x100, {0, false}},  // only the low byte counts
        {0xFF, 0x01, {255, true}},
        {0, 0x80000042, {0, true}},
    };
    for (const Case& c : cases) {
        zvk_vrell::frontend::FrontEnd front = zvk_vrell::frontend::FrontEnd::create();
        zvk_vrell::vm::Vm vm;
        std::uint32_t at = zvk_vrell::memory::kStackBase + 0x100;
        for (const auto& [entry, value] : {std::pair{zvk_game::fe::match_type_entry, c.match_type},
                                           std::pair{zvk_game::fe::flag_mark_entry, c.mark}}) {
            // Without a pushed entry the lookup has nothing to find, so the default must show.
            if (!value) continue;
            front.datastore.push_back({.hash = entry, .type = 0, .address = at, .count = 1, .size = 4});
            front.set_datastore_u32(vm.memory, entry, *value);
            // Four bytes on, so that the second value does not overwrite the first.
            at += 4;
        }
        EXPECT_EQ(zvk_game::fe::flag_store(front, vm), c.store)
            << c.match_type.value_or(0) << " " << c.mark.value_or(0);
    }
}

}  // namespace
