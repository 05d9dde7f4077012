#pragma once
// A host with one script whose functions report their calls: function
// "name" prints "name" and its first `args` arguments in hexadecimal to the
// host's messages. Objects are placed straight into the layers, as in
// `fe_scene`, and their handler slots name those functions.

#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "testing/fe_scene.hpp"
#include "testing/vso_assembler.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_vrell/frontend/front_end.hpp"
#include "zvk_vrell/vm.hpp"

namespace zvk_testing::fe_stage {

struct Fn {
    std::string name;
    int args = 1;
};

inline std::string logging_source(std::span<const Fn> fns, std::string_view extra = {}) {
    std::string code, lit;
    for (const Fn& f : fns) {
        code += fmt::format(".func {}\n    ENTER 0 {}\n    ADDRG fmt_{}\n    ARGP\n", f.name, 4 * f.args + 4, f.name);
        std::string format = f.name;
        for (int i = 0; i < f.args; ++i) {
            code += fmt::format("    ADDRF {}\n    INDIRI4\n    ARGI\n", 4 * i);
            format += " %x";
        }
        code += "    ADDRG @VRELL_Printf\n    CALLV\n    RETV\n    END\n";
        lit += fmt::format("fmt_{}: .string \"{}\"\n", f.name, format);
    }
    return code + std::string(extra) + ".lit\n" + lit;
}

inline std::uint32_t key(std::string_view function) { return zvk_formats::flow::name_hash(function); }

struct Stage : fe_scene::Scene {
    zvk_vrell::vm::Vm vm;
    std::size_t seen = 0;

    explicit Stage(std::span<const Fn> fns, std::string_view extra = {}) {
        auto object = vso::assemble(logging_source(fns, extra));
        if (!object) {
            fmt::print(stderr, "fe_stage: {}\n", object.error());
            std::abort();
        }
        if (!vm.load("stage.vso", object->bytes)) std::abort();
        vm.link(host);
    }
    // The lines printed since the last call.
    std::vector<std::string> calls() {
        const std::uint64_t from = std::max<std::uint64_t>(seen, host.messages_dropped) - host.messages_dropped;
        std::vector<std::string> out(host.messages.begin() + static_cast<std::ptrdiff_t>(from), host.messages.end());
        seen = host.messages_added();
        return out;
    }
    // One front-end frame's input: the pads stepped and the queue delivered.
    zvk_vrell::vm::Result<void> frame() {
        host.step_controllers();
        return host.pump(vm);
    }
};

}  // namespace zvk_testing::fe_stage
