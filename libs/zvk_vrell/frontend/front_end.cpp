/*
 * Builds the table of natives and routes the scripts' calls through it, and turns handles and name
 * hashes into objects, layers and data store entries. A call goes from hash to table row to
 * handler, and may then run one script function the handler asked for. The lookups check their
 * input and report a miss as an error, a null or an empty optional, so callers must test the
 * result. Values of the data store live in script memory; only its directory is held here.
 */
#include "zvk_vrell/frontend/front_end.hpp"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "zvk_formats/name_hash.hpp"
#include "zvk_vrell/frontend/natives.hpp"
#include "zvk_vrell/frontend/object_natives.hpp"

namespace zvk_vrell::frontend {

using zvk_core::fail;

FrontEnd FrontEnd::create() {
    FrontEnd fe;
    fe.natives.reserve(kNativeCount);
    // Every known name gets a row without a handler first, so a script using one still links; such
    // a call fails by name in `call` unless a family below fills the handler in.
    for (std::string_view name : native_names)
        fe.natives.emplace(zvk_formats::flow::name_hash(name), Native{name, nullptr, name.starts_with("Memcard_")});
    for (auto family : {datastore_natives(), engine_natives(), child_update_natives(), general_event_natives(),
                        general_card_natives(), general_light_natives(), general_platform_natives(),
                        general_flow_natives(), objects::placement_natives(), objects::tree_natives(),
                        objects::action_natives(), objects::text_natives(), objects::sprite_natives(),
                        objects::puppet_natives(), memcard_natives()})
        for (const NamedHandler& h : family) fe.natives.at(zvk_formats::flow::name_hash(h.name)).handler = h.handler;
    return fe;
}

void FrontEnd::message(std::string line) {
    if (messages.size() == kMessagesKept) {
        // A quarter at a time, so that dropping costs little per line.
        constexpr std::size_t kDrop = kMessagesKept / 4;
        messages.erase(messages.begin(), messages.begin() + kDrop);
        messages_dropped += kDrop;
    }
    messages.push_back(std::move(line));
}

bool FrontEnd::has_native(std::uint32_t hash) { return hash == kUnportedHash || natives.contains(hash); }

vm::Result<std::uint32_t> FrontEnd::call(vm::Vm& vm, std::uint32_t hash, std::span<const std::uint32_t> args,
                                         std::uint32_t) {
    const Native* found = natives.find(hash);
    // Not an error: the script goes on with 0 and the call is counted, under its import name if
    // `learn_names` has seen it, else under its hash in hex.
    if (found == nullptr) {
        const auto known = learned.find(hash);
        ++unported[known != learned.end() ? known->second : fmt::format("{:#010x}", hash)];
        return 0u;
    }
    const Native& native = *found;
    if (native.memcard && std::getenv("ZVK_MC_LOG"))
        fmt::print(stderr, "{}[{:x}]\n", native.name, fmt::join(args, ", "));
    if (!native.handler) return fail(vm::Error::native(fmt::format("{}: not in this build yet", native.name)));
    auto reply = native.handler(*this, vm, args);
    if (!reply) {
        vm::Error e = std::move(reply.error());
        // Only native errors get the name in front; other kinds pass through unchanged.
        if (e.kind == vm::Error::Kind::Native) e.message = fmt::format("{}: {}", native.name, e.message);
        return fail(std::move(e));
    }
    if (reply->call) {
        // Runs after the handler has returned. A layer or script index out of range skips the
        // call, while a failure in it becomes the native's failure; otherwise the script sees the
        // handler's own result.
        const LayerCall& c = *reply->call;
        if (c.layer < layers.size() && layers[c.layer].script < vm.scripts.size())
            if (auto r = call_in_layer(vm, c.layer, c.function, c.args); !r) return fail(std::move(r.error()));
    }
    return reply->result;
}

void FrontEnd::learn_names(const vm::Vm& vm) {
    for (const vm::Script& s : vm.scripts)
        for (const vm::ScriptImport& imp : s.imports) learned[imp.hash] = imp.name;
}

// Handles step by 64 from `kObjectBase`: 0x20000040 is object 1. The pointer goes into the
// `objects` vector, so it must not be kept across anything that adds objects.
vm::Result<layer::Object*> FrontEnd::obj(std::uint32_t handle) {
    if (!is_handle(handle)) return fail(vm::Error::native(fmt::format("{:#x} is not an object", handle)));
    const std::uint32_t index = handle_index(handle);
    if (index >= objects.size()) return fail(vm::Error::native(fmt::format("no object {}", index)));
    return &objects[index];
}

layer::Object* FrontEnd::lenient_obj(std::uint32_t handle) {
    if (!is_handle(handle) || handle_index(handle) >= objects.size()) return nullptr;
    return &objects[handle_index(handle)];
}

std::optional<std::size_t> FrontEnd::layer_index(std::uint32_t word) const {
    // The low six bits must be clear: 0x30000080 is layer 2, 0x30000081 is none. The range check
    // below also turns away words far above the base.
    if (word < kLayerBase || (word & 0x3F) != 0) return std::nullopt;
    const std::size_t index = (word - kLayerBase) >> 6;
    if (index >= layers.size()) return std::nullopt;
    return index;
}

const Entry* FrontEnd::entry(std::uint32_t hash) const {
    for (const Entry& e : datastore)
        if (e.hash == hash) return &e;
    return nullptr;
}

std::optional<std::uint16_t> FrontEnd::datastore_u16(const memory::Memory& memory, std::uint32_t hash,
                                                     std::uint32_t index) const {
    const Entry* e = entry(hash);
    // A count of 0 is taken as 1, so index 0 can still be read.
    if (!e || index >= std::max<std::uint32_t>(e->count, 1)) return std::nullopt;
    // `size` is the stride in bytes: index 3 with size 4 reads at address + 12.
    auto v = memory.u16(e->address + std::uint32_t{e->size} * index);
    if (!v) return std::nullopt;
    return *v;
}

std::optional<std::uint32_t> FrontEnd::datastore_u32(const memory::Memory& memory, std::uint32_t hash) const {
    const Entry* e = entry(hash);
    if (!e) return std::nullopt;
    auto v = memory.u32(e->address);
    if (!v) return std::nullopt;
    return *v;
}

void FrontEnd::set_datastore_u32(memory::Memory& memory, std::uint32_t hash, std::uint32_t value) const {
    // An unknown hash or a failed write is dropped silently, so callers cannot tell whether the
    // value was stored.
    if (const Entry* e = entry(hash)) (void)memory.write_u32(e->address, value);
}

}  // namespace zvk_vrell::frontend
