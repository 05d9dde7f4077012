// The scripts' side of the memory card: enabling it, registering the two
// callbacks, answering questions, starting operations and the slot natives.

#include <fmt/format.h>

#include "zvk_vrell/frontend/natives.hpp"
#include "zvk_vrell/memcard/image.hpp"

namespace zvk_vrell::frontend {

namespace {

// The low byte of the argument decides, so 0x100 disables and 0x101 enables. An image that is
// already built survives disabling and is reused, so the missing-entry message isn't repeated when
// the card is enabled again.
vm::Result<Reply> enable(FrontEnd& fe, vm::Vm& vm, std::span<const std::uint32_t> args) {
    memcard::MemCard& mc = fe.memory_card;
    if ((arg(args, 0) & 0xFF) == 0) {
        mc.enabled = false;
        return done();
    }
    // Enabling twice must return here, or the resets below would throw a running operation back to
    // state 1.
    if (mc.enabled) return done();
    if (mc.image.empty()) {
        memcard::NewBuffer built = memcard::new_buffer(fe.datastore, vm.memory);
        // Such an image holds no records: every save made with it is summaries only.
        if (built.missing)
            fe.message(
                fmt::format("memcard: entry {:08x} missing, saves hold summaries only", *built.missing));
        mc.image = std::move(built.image);
    }
    mc.state = 1;
    mc.result = 0;
    mc.read_buffer.reset();
    mc.enabled = true;
    return done();
}

// A word that is no object's handle gives nullopt. Both register natives assign it as it is, so
// such a call clears the callback registered before.
std::optional<memcard::CardCallback> callback(FrontEnd& fe, std::span<const std::uint32_t> args) {
    const layer::Object* o = fe.lenient_obj(arg(args, 0));
    if (!o) return std::nullopt;
    return memcard::CardCallback{o->layer, arg(args, 1)};
}

vm::Result<Reply> register_message(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    fe.memory_card.message_callback = callback(fe, args);
    return done();
}

vm::Result<Reply> register_state(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    fe.memory_card.state_callback = callback(fe, args);
    return done();
}

// Takes one answer for each open question: clearing `waiting` makes a second call return 0 and
// leave the stored reply alone.
vm::Result<Reply> reply(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    memcard::MemCard& mc = fe.memory_card;
    if (!mc.waiting) return done(0);
    mc.reply = arg(args, 0);
    mc.waiting = false;
    return done(1);
}

// Operation k starts at state 3k - 1, three states apart: 1 gives 2, 7 gives 20, 15 gives 44. 0
// goes back to state 1, and anything above 15 leaves the state as it is.
vm::Result<Reply> change_state(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    const std::uint32_t k = arg(args, 0);
    if (k == 0) fe.memory_card.state = 1;
    else if (k <= 15) fe.memory_card.state = 3 * k - 1;
    return done();
}

vm::Result<Reply> activate_slot(FrontEnd& fe, vm::Vm& vm, std::span<const std::uint32_t> args) {
    return done(memcard::activate(fe.memory_card.image, fe.datastore, vm.memory, arg(args, 0)));
}

vm::Result<Reply> prepare_slot(FrontEnd& fe, vm::Vm& vm, std::span<const std::uint32_t>) {
    // Both calls work on the image in memory, not on the card. The summaries' result is dropped,
    // so the script gets 0 whatever it was.
    memcard::pack(fe.memory_card.image, fe.datastore, vm.memory);
    (void)memcard::summaries(fe.memory_card.image, fe.datastore, vm.memory);
    return done();
}

vm::Result<Reply> delete_slot(FrontEnd& fe, vm::Vm& vm, std::span<const std::uint32_t> args) {
    memcard::delete_slot(fe.memory_card.image, fe.datastore, vm.memory, arg(args, 0));
    return done();
}

vm::Result<Reply> nothing(FrontEnd&, vm::Vm&, std::span<const std::uint32_t>) { return done(); }

vm::Result<Reply> set_save_name(FrontEnd& fe, vm::Vm& vm, std::span<const std::uint32_t> args) {
    if (!fe.strings) return done();
    const DataStoreView values(fe.datastore, vm.memory);
    auto held = fe.strings->acquire(arg(args, 0), 0, values);
    // A failed lookup and an id without a slot both end here, with the old save name kept and no
    // error for the script.
    if (!held || !*held) return done();
    const std::uint32_t slot = **held;
    std::string name;
    if (slot < fe.strings->slots().size() && fe.strings->slots()[slot].text)
        for (std::uint16_t unit : *fe.strings->slots()[slot].text) name.push_back(static_cast<char>(unit & 0xFF));
    // Pairs with acquire above. It has to be reached for a slot without text too, which is why the
    // copy is guarded instead of returning early; the name is then empty.
    fe.strings->release(slot);
    fe.memory_card.save_name = std::move(name);
    return done();
}

constexpr NamedHandler kNatives[] = {
    {"Memcard_EnableMemoryCards", enable},
    {"Memcard_RegisterMessageCB", register_message},
    {"Memcard_RegisterStateCB", register_state},
    {"Memcard_Reply", reply},
    {"Memcard_ChangeState", change_state},
    {"Memcard_ActivateSlot", activate_slot},
    {"Memcard_PrepareSlot", prepare_slot},
    {"Memcard_DeleteSlot", delete_slot},
    {"Memcard_SetCheckingMessageDisplay", nothing},
    {"Memcard_CheckCard", nothing},
    {"Memcard_SetSaveGameName", set_save_name},
};

}  // namespace

std::span<const NamedHandler> memcard_natives() { return kNatives; }

}  // namespace zvk_vrell::frontend
