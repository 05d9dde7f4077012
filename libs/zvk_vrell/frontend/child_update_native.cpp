// The native that has a menu announce its selection again, which the event
// pump then delivers.

#include <array>

#include "zvk_vrell/frontend/natives.hpp"

namespace zvk_vrell::frontend {

namespace {

vm::Result<Reply> force_child_update(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    if (fe.lenient_obj(arg(args, 0))) fe.child_update(handle_index(arg(args, 0)));
    return done();
}

constexpr std::array<NamedHandler, 1> handlers = {{{"LayerObj_Menu_ForceChildUpdate", force_child_update}}};

}  // namespace

std::span<const NamedHandler> child_update_natives() { return handlers; }

}  // namespace zvk_vrell::frontend
