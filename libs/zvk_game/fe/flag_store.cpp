/*
 * Looks the two entries up through the front end in the VM's memory; an absent one leaves its
 * default.
 */
#include "zvk_game/fe/flag_store.hpp"

namespace zvk_game::fe {

FlagStore flag_store(const zvk_vrell::frontend::FrontEnd& front, const zvk_vrell::vm::Vm& vm) {
    FlagStore store;
    // A value of 0x1203 gives 3.
    if (const auto type = front.datastore_u32(vm.memory, match_type_entry))
        store.match_type = static_cast<std::uint8_t>(*type & 0xFF);
    if (const auto mark = front.datastore_u32(vm.memory, flag_mark_entry)) store.marked = (*mark & 0xFF) != 0;
    return store;
}

}  // namespace zvk_game::fe
