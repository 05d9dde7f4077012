#pragma once
// A host whose one script holds the memory card's two callbacks and the
// data store of the 38 saved entries, with the summary entries and the
// current-slot entry. The message callback "msg" prints "msg" and its eight
// arguments, then answers with `Memcard_Reply(reply)` unless `reply` is -1;
// the state callback "state" prints "state" and its three arguments, then
// starts operation `next` unless it is 0 (and clears it).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "testing/fe_stage.hpp"
#include "zvk_vrell/memcard/image.hpp"

namespace zvk_testing::memcard_stage {

inline std::string callback_source() {
    std::string code = ".func msg\n    ENTER 0 36\n    ADDRG fmt_msg\n    ARGP\n";
    for (int i = 0; i < 8; ++i) code += fmt::format("    ADDRF {}\n    INDIRI4\n    ARGI\n", 4 * i);
    code += R"(    ADDRG @VRELL_Printf
    CALLV
    ADDRG reply
    INDIRI4
    CNSTI4 4294967295
    EQI msg_done
    ADDRG reply
    INDIRI4
    ARGI
    ADDRG @Memcard_Reply
    CALLV
msg_done:
    RETV
    END
.func state
    ENTER 0 16
    ADDRG fmt_state
    ARGP
    ADDRF 0
    INDIRI4
    ARGI
    ADDRF 4
    INDIRI4
    ARGI
    ADDRF 8
    INDIRI4
    ARGI
    ADDRG @VRELL_Printf
    CALLV
    ADDRG next
    INDIRI4
    CNSTI4 0
    EQI state_done
    ADDRG next
    INDIRI4
    ARGI
    ADDRG next
    CNSTI4 0
    ASGNI4
    ADDRG @Memcard_ChangeState
    CALLV
state_done:
    RETV
    END
.data
.global reply
    .word 4294967295
.global next
    .word 0
.lit
fmt_msg: .string "msg %x %x %x %x %x %x %x %x"
fmt_state: .string "state %x %x %x"
)";
    return code;
}

// The shape of each saved entry: (type, count, size); the listed-twice
// entry appears once.
struct Shape {
    std::uint32_t type = 0;
    std::uint16_t count = 0;
    std::uint16_t size = 0;
};

inline Shape shape_of(std::size_t i) {
    switch (i % 4) {
    case 0: return {0, 3, 1};
    case 1: return {2, 2, 4};
    case 2: return {1, 5, 2};
    default: return {8, 1, 4};
    }
}

struct CardStage : fe_stage::Stage {
    std::size_t object = 0;  // the object whose handle registers the callbacks

    // `without`: a listed entry left out of the store.
    explicit CardStage(std::optional<std::uint32_t> without = std::nullopt) : Stage({}, callback_source()) {
        layer();
        object = add(zvk_vrell::layer::Kind::Sprite);
        for (std::size_t i = 0; i < zvk_vrell::memcard::kSavedEntries.size(); ++i) {
            const std::uint32_t hash = zvk_vrell::memcard::kSavedEntries[i];
            if (hash == without || host.entry(hash)) continue;
            const Shape s = shape_of(i);
            entry(hash, s.type, s.count, s.size);
        }
        entry(zvk_vrell::memcard::kCurrentSlot, 2, 1, 4);
        entry(0xE32AC34C, 2, 1, 4);
        for (int n = 1; n <= 4; ++n)
            for (const char* key :
                 {"HCards", "House", "HousePosition", "HouseCup", "Exhibition", "ExhibitionPosition", "Counter"}) {
                const std::string prefix = std::string_view(key).ends_with("Position") ? "str" : "d";
                entry(fe_stage::key(fmt::format("{}Autosave_Summary_{:02}_{}", prefix, n, key)), 2, 1, 4);
            }
    }

    void entry(std::uint32_t hash, std::uint32_t type, std::uint16_t count, std::uint16_t size) {
        const auto at = vm.memory.alloc(std::uint32_t{count} * size);
        if (!at) std::abort();
        host.datastore.push_back({hash, type, *at, count, size});
    }

    std::uint32_t native(std::string_view name, std::vector<std::uint32_t> args = {}) {
        auto r = host.call(vm, fe_stage::key(name), args, 0);
        if (!r) {
            fmt::print(stderr, "memcard_stage: {}: {}\n", name, r.error().text());
            std::abort();
        }
        return *r;
    }
    // Enables the card and registers both callbacks.
    void start() {
        native("Memcard_RegisterMessageCB", {zvk_vrell::layer::handle(object), fe_stage::key("msg")});
        native("Memcard_RegisterStateCB", {zvk_vrell::layer::handle(object), fe_stage::key("state")});
        native("Memcard_EnableMemoryCards", {1});
    }

    std::uint32_t global(std::string_view name) const { return vm.scripts[0].exported(fe_stage::key(name))->address; }
    // What the message callback answers; -1: nothing.
    void set_reply(std::int32_t choice) {
        (void)vm.memory.write_u32(global("reply"), static_cast<std::uint32_t>(choice));
    }
    void set_next(std::uint32_t k) { (void)vm.memory.write_u32(global("next"), k); }

    void set_u32(std::uint32_t hash, std::uint32_t value) { host.set_datastore_u32(vm.memory, hash, value); }
    std::uint32_t u32(std::uint32_t hash) const { return host.datastore_u32(vm.memory, hash).value_or(0xDEADBEEF); }

    // Every saved entry's bytes from `seed` on.
    void fill(std::uint8_t seed) {
        for (const zvk_vrell::frontend::Entry& e : host.datastore) {
            if (!listed(e.hash)) continue;
            std::vector<std::uint8_t> bytes(std::uint32_t{e.count} * e.size);
            for (std::size_t k = 0; k < bytes.size(); ++k)
                bytes[k] = static_cast<std::uint8_t>(seed + 7 * k + (e.hash & 0xFF));
            (void)vm.memory.write(e.address, bytes);
        }
    }
    // The saved entries' bytes, in the store's order.
    std::vector<std::vector<std::uint8_t>> snapshot() const {
        std::vector<std::vector<std::uint8_t>> out;
        for (const zvk_vrell::frontend::Entry& e : host.datastore) {
            if (!listed(e.hash)) continue;
            auto bytes = vm.memory.read(e.address, std::uint32_t{e.count} * e.size);
            out.emplace_back(bytes ? std::vector<std::uint8_t>(bytes->begin(), bytes->end())
                                   : std::vector<std::uint8_t>{});
        }
        return out;
    }
    static bool listed(std::uint32_t hash) {
        for (std::uint32_t h : zvk_vrell::memcard::kSavedEntries)
            if (h == hash) return true;
        return false;
    }
    // Frames until the machine is idle again, at most `limit`.
    int run(int limit = 400) {
        for (int n = 1; n <= limit; ++n) {
            host.memcard_frame(vm);
            if (host.memory_card.state == 1) return n;
        }
        return -1;
    }
};

}  // namespace zvk_testing::memcard_stage
