// The scripts' small run-time library: the debug print, name hashes of
// script memory and the random numbers.

#include <bit>

#include "zvk_formats/name_hash.hpp"
#include "zvk_vrell/frontend/natives.hpp"
#include "zvk_vrell/frontend/printf.hpp"

namespace zvk_vrell::frontend {

namespace {

using zvk_core::fail;

vm::Result<Reply> print(FrontEnd& fe, vm::Vm& vm, std::span<const std::uint32_t> args) {
    auto format = vm.memory.cstr(arg(args, 0));
    if (!format) return fail(vm::Error::memory(format.error()));
    fe.message(printf(vm.memory, *format, args.empty() ? args : args.subspan(1)));
    return done();
}

vm::Result<Reply> crc(FrontEnd&, vm::Vm& vm, std::span<const std::uint32_t> args) {
    auto bytes = vm.memory.read(arg(args, 0), arg(args, 1));
    if (!bytes) return fail(vm::Error::memory(bytes.error()));
    return done(zvk_formats::flow::name_hash_seed(*bytes, arg(args, 2)));
}

vm::Result<Reply> crc_of_chars(FrontEnd&, vm::Vm& vm, std::span<const std::uint32_t> args) {
    auto bytes = vm.memory.cstr(arg(args, 0));
    if (!bytes) return fail(vm::Error::memory(bytes.error()));
    return done(bytes->empty() ? 0 : zvk_formats::flow::name_hash_seed(*bytes, 0));
}

vm::Result<Reply> crc_of_wide_chars(FrontEnd&, vm::Vm& vm, std::span<const std::uint32_t> args) {
    const std::uint32_t at = arg(args, 0);
    if (at == 0) return done();
    // The units are counted first and then read as one span: like
    // `VRELL_CalcCRC`, the string must lie in one region, not run on into a
    // touching one. Counting ends at the first 0 unit or at a fault.
    std::uint32_t n = 0;
    for (;; ++n) {
        auto unit = vm.memory.u16(at + 2 * n);
        if (!unit) return fail(vm::Error::memory(unit.error()));
        if (*unit == 0) break;
    }
    if (n == 0) return done();
    auto bytes = vm.memory.read(at, 2 * n);
    if (!bytes) return fail(vm::Error::memory(bytes.error()));
    return done(zvk_formats::flow::name_hash_seed(*bytes, 0));
}

vm::Result<Reply> check_crc(FrontEnd&, vm::Vm&, std::span<const std::uint32_t> args) { return done(arg(args, 1)); }

vm::Result<Reply> seed(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    fe.random = arg(args, 0);
    return done();
}

vm::Result<Reply> random(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t>) {
    const auto r = static_cast<float>(particles::next_random(fe.random));
    return done(std::bit_cast<std::uint32_t>(r * std::bit_cast<float>(0x38000100u)));
}

constexpr NamedHandler kNatives[] = {
    {"VRELL_Printf", print},
    {"VRELL_CalcCRC", crc},
    {"VRELL_CalcCRCFromCHAR", crc_of_chars},
    {"VRELL_CalcCRCFromWCHAR", crc_of_wide_chars},
    {"VRELL_CheckCRC", check_crc},
    {"rand", random},
    {"srand", seed},
};

}  // namespace

std::span<const NamedHandler> engine_natives() { return kNatives; }

}  // namespace zvk_vrell::frontend
