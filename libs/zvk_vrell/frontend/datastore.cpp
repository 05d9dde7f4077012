/*
 * Gives scripts named values by keeping a directory of entries whose bytes lie in script memory. A
 * script first creates an entry, which allocates its block; getters and setters then find it by
 * hash, step to the indexed element and read or write there. Using a hash that has no entry is not
 * an error: setters do nothing and getters return no value or 0. The view at the end serves the
 * same directory to text code, handing out copies of whole blocks.
 */
#include "zvk_vrell/frontend/datastore.hpp"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include <fmt/format.h>

#include "zvk_vrell/frontend/natives.hpp"

namespace zvk_vrell::frontend {

namespace {

using zvk_core::fail;

vm::Result<Reply> create_entry(FrontEnd& fe, vm::Vm& vm, std::span<const std::uint32_t> args) {
    const std::uint32_t hash = arg(args, 0), type = arg(args, 1);
    // Creating an entry again keeps the first one and its values, and does not report the address
    // a second time.
    if (fe.entry(hash)) return done();
    std::uint16_t size = args.size() >= 4 ? static_cast<std::uint16_t>(arg(args, 3)) : 0;
    // A size that is absent, or 0 after the cut to 16 bits, is replaced by the type's default.
    if (size == 0) size = default_size(type);
    // Cut to 16 bits like the size, so the largest product, 65535 * 65535 = 4294836225, still fits
    // in 32 bits.
    const auto count = static_cast<std::uint16_t>(arg(args, 2));
    // Both come from the script: up to 4 GiB, more than script memory holds.
    const std::uint32_t bytes = std::uint32_t{count} * size;
    const auto address = vm.memory.alloc(bytes);
    if (!address) return fail(vm::Error::native(fmt::format("no room for {} bytes", bytes)));
    fe.datastore.push_back({hash, type, *address, count, size});
    // The optional fifth argument is where the script wants the block's address written; 0 means
    // it does not.
    if (args.size() >= 5 && args[4] != 0)
        if (auto w = vm.memory.write_u32(args[4], *address); !w) return fail(vm::Error::memory(w.error()));
    return done();
}

// The element's address, or none without an entry of that hash.
std::optional<std::uint32_t> element(const FrontEnd& fe, std::uint32_t hash, std::uint32_t index,
                                     std::uint16_t* size = nullptr) {
    const Entry* e = fe.entry(hash);
    if (!e) return std::nullopt;
    if (size) *size = e->size;
    // With 4-byte elements, index 3 lies 12 bytes after element 0.
    return e->address + std::uint32_t{e->size} * index;
}

// Width is how many bytes the native reads; the step between elements comes from the entry's own
// size, so the two may differ.
template <int Width>
vm::Result<Reply> get(FrontEnd& fe, vm::Vm& vm, std::span<const std::uint32_t> args) {
    const auto at = element(fe, arg(args, 0), arg(args, 1));
    if (!at) return done();
    // The getters are among the scripts' most frequent natives: the bytes
    // are read in place rather than through a memory result.
    const std::uint8_t* p = std::as_const(vm.memory).find(*at, Width);
    if (p == nullptr) return fail(vm::Error::memory({*at, Width}));
    std::uint32_t v = 0;
    // Low byte first: 0x34 followed by 0x12 gives 0x1234.
    for (int k = 0; k < Width; ++k) v |= std::uint32_t{p[k]} << (8 * k);
    return done(v);
}

// Returns the element's address in script memory instead of its contents, or 0 without an entry.
vm::Result<Reply> get_user(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    return done(element(fe, arg(args, 0), arg(args, 1)).value_or(0));
}


// The value comes before the index here, while the getters take the index second. Name serves only
// the log line, which appears when ZVK_DS_LOG is set.
template <int Width, const char* Name>
vm::Result<Reply> set(FrontEnd& fe, vm::Vm& vm, std::span<const std::uint32_t> args) {
    const std::uint32_t hash = arg(args, 0), value = arg(args, 1), index = arg(args, 2);
    if (std::getenv("ZVK_DS_LOG")) fmt::print(stderr, "{}({:#010x}, {:#x}, {})\n", Name, hash, value, index);
    const auto at = element(fe, hash, index);
    if (!at) return done();
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    // Only the low Width bytes are stored, so a one-byte setter given 0x1234 writes 0x34.
    if (auto w = vm.memory.write(*at, std::span(bytes, Width)); !w) return fail(vm::Error::memory(w.error()));
    return done();
}

// The second argument is a script address; one whole element, as long as the entry's size, is
// copied from there.
vm::Result<Reply> set_user(FrontEnd& fe, vm::Vm& vm, std::span<const std::uint32_t> args) {
    std::uint16_t size = 0;
    const auto at = element(fe, arg(args, 0), arg(args, 2), &size);
    // An element of no bytes copies nothing, from anywhere.
    if (!at || size == 0) return done();
    auto source = vm.memory.read(arg(args, 1), size);
    if (!source) return fail(vm::Error::memory(source.error()));
    // The source may lie in the same region as the element.
    const std::vector<std::uint8_t> copy(source->begin(), source->end());
    if (auto w = vm.memory.write(*at, copy); !w) return fail(vm::Error::memory(w.error()));
    return done();
}

// Named arrays, because a string literal cannot be a template argument.
constexpr char kSetU8[] = "DataStore_SetU8", kSetU16[] = "DataStore_SetU16", kSetU32[] = "DataStore_SetU32",
               kSetS8[] = "DataStore_SetS8", kSetS16[] = "DataStore_SetS16", kSetS32[] = "DataStore_SetS32",
               kSetFP32[] = "DataStore_SetFP32";

constexpr NamedHandler kNatives[] = {
    {"DataStore_CreateEntry", create_entry},
    {"DataStore_GetU8", get<1>},
    {"DataStore_GetU16", get<2>},
    {"DataStore_GetU32", get<4>},
    {"DataStore_GetS8", get<1>},
    {"DataStore_GetS16", get<2>},
    {"DataStore_GetS32", get<4>},
    {"DataStore_GetFP32", get<4>},
    {"DataStore_GetUserType", get_user},
    {kSetU8, set<1, kSetU8>},
    {kSetU16, set<2, kSetU16>},
    {kSetU32, set<4, kSetU32>},
    {kSetS8, set<1, kSetS8>},
    {kSetS16, set<2, kSetS16>},
    {kSetS32, set<4, kSetS32>},
    {kSetFP32, set<4, kSetFP32>},
    {"DataStore_SetUserType", set_user},
};

}  // namespace

// Codes 0 to 8 have a size, for example 4 for code 2 and 8 for code 7. Other codes give 0.
std::uint16_t default_size(std::uint32_t type) {
    constexpr std::uint16_t sizes[] = {1, 2, 4, 8, 1, 2, 4, 8, 4};
    return type < std::size(sizes) ? sizes[type] : 0;
}

std::optional<text::Value> DataStoreView::value(std::uint32_t hash) const {
    for (const Entry& e : directory_) {
        if (e.hash != hash) continue;
        text::Value v{{}, e.type, e.count, e.size};
        const std::uint32_t len = std::uint32_t{e.count} * e.size;
        // An entry without bytes is still a value, just an empty one; an unmapped block, below,
        // gives none.
        if (len == 0) return v;
        const std::uint8_t* p = memory_.find(e.address, len);
        if (!p) return std::nullopt;
        v.bytes.assign(p, p + len);
        return v;
    }
    return std::nullopt;
}

std::span<const NamedHandler> datastore_natives() { return kNatives; }

}  // namespace zvk_vrell::frontend
