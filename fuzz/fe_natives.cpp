// Native calls on a front-end host: each input is a list of calls, each
// naming a native, its argument words and float mask, made on a host that
// holds one assembled script with a built layer of an object of every kind
// (a running wipe, a puppet), a small data store, the card album's entries
// and a card table. Natives of later families run here as they land.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "fuzz/fe_natives.hpp"
#include "fuzz/input.hpp"
#include "testing/fe_every_kind.hpp"
#include "testing/vso_assembler.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_vrell/frontend/front_end.hpp"
#include "zvk_vrell/frontend/natives.hpp"

namespace {

namespace fe = zvk_vrell::frontend;

const std::vector<std::uint8_t>& script() {
    static const std::vector<std::uint8_t> bytes = [] {
        auto object = zvk_testing::vso::assemble(std::string(zvk_fuzz::fe_natives::kScript) +
                                                 zvk_testing::every_kind::layer_source());
        if (!object) std::abort();
        return object->bytes;
    }();
    return bytes;
}

constexpr std::size_t kMaxCalls = 64;
constexpr std::size_t kCardTable = 150;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zvk_vrell::vm::Vm vm;
    if (!vm.load("fuzz.vso", script())) std::abort();
    fe::FrontEnd host = fe::FrontEnd::create();
    vm.link(host);
    host.learn_names(vm);
    if (!zvk_testing::every_kind::build(host, vm, 0, script())) std::abort();
    // The slider calls its layer's script back.
    host.objects[zvk_testing::every_kind::Slider].set_slot(0xE4, zvk_formats::flow::name_hash("Greet"));
    const std::uint32_t create = zvk_formats::flow::name_hash("DataStore_CreateEntry");
    for (const auto& args : {std::vector<std::uint32_t>{0xA, 2, 4}, {0xB, 9, 2, 8}, {0xC, 8, 1}, {0xD, 1, 0}})
        if (!host.call(vm, create, args, 0)) std::abort();

    zvk_fuzz::Bytes in{data, size};

    // The card album's entries, the match's and the controls' entries, and a
    // card table: the last 150 bytes of an input that long, which are calls too.
    for (const auto& args : {std::vector<std::uint32_t>{0x1527016B, 1, 15}, {0xACFE6233, 1, 15}, {0xA20DAF5D, 2, 1},
                             {0x31F694A1, 0, 1}, {0x5B41EE60, 2, 1}, {0xE659B2FC, 2, 1},
                             {zvk_formats::flow::name_hash("CurrentChallengeNum"), 2, 1}})
        if (!host.call(vm, create, args, 0)) std::abort();
    if (in.size() >= kCardTable) {
        host.card_table.emplace();
        std::copy(in.end() - kCardTable, in.end(), host.card_table->begin());
    }

    std::vector<std::uint32_t> args;
    for (std::size_t n = 0; n < kMaxCalls && in.size() >= 6; ++n) {
        const std::uint8_t pick = in[0];
        const std::size_t argc = in[1] % 10;
        const std::uint32_t mask = in[2] | in[3] << 8 | in[4] << 16 | static_cast<std::uint32_t>(in[5]) << 24;
        in = in.subspan(6);
        args.clear();
        for (std::size_t k = 0; k < argc && in.size() >= 4; ++k, in = in.subspan(4))
            args.push_back(in[0] | in[1] << 8 | in[2] << 16 | static_cast<std::uint32_t>(in[3]) << 24);
        const std::uint32_t hash =
            pick < fe::kNativeCount ? zvk_formats::flow::name_hash(fe::native_names[pick]) : fe::kUnportedHash;
        (void)host.call(vm, hash, args, mask);
    }
    return 0;
}
