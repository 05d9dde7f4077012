// Finding objects relative to one a script holds, and what an object
// carries: its id, child count, user data and laid-out size.

#include <algorithm>
#include <cmath>

#include "zvk_vrell/draw/list.hpp"
#include "zvk_vrell/frontend/object_natives.hpp"

namespace zvk_vrell::frontend::objects {

namespace {

using zvk_core::fail;

// Looks only in the layer of the object passed in, and the first match in the layer's list wins if
// ids repeat.
vm::Result<Reply> get_object(FrontEnd& fe, vm::Vm&, Args args) {
    auto i = lenient(fe, arg(args, 0));
    if (!i) return done();
    const layer::Layer* l = layer_of(fe, *i);
    if (!l) return done();
    const std::uint32_t id = arg(args, 1);
    for (std::size_t k : l->objects)
        if (k < fe.objects.size() && fe.objects[k].id == id) return done(layer::handle(k));
    return done();
}

// Gives 0 when the handle finds no object, the same answer as for an object whose id is 0.
vm::Result<Reply> get_object_id(FrontEnd& fe, vm::Vm&, Args args) {
    auto i = lenient(fe, arg(args, 0));
    return done(i ? fe.objects[*i].id : 0);
}

vm::Result<Reply> get_child_object(FrontEnd& fe, vm::Vm&, Args args) {
    auto i = lenient(fe, arg(args, 0));
    if (!i) return done();
    // Only the low 16 bits count, read as signed: 0xFFFF is -1 and is refused, while 0x10002 picks
    // child 2.
    const auto n = static_cast<std::int16_t>(arg(args, 1) & 0xFFFF);
    const auto& children = fe.objects[*i].children;
    if (n < 0 || static_cast<std::size_t>(n) >= children.size()) return done();
    return done(layer::handle(children[static_cast<std::size_t>(n)]));
}

// An object that a pack took out of its layer keeps its index, and a script
// that kept its handle still reaches it: it has no place in its list, and no
// next sibling.
vm::Result<Reply> get_sibling_object(FrontEnd& fe, vm::Vm&, Args args) {
    auto i = lenient(fe, arg(args, 0));
    if (!i) return done();
    const layer::Object& o = fe.objects[*i];
    // Siblings are the parent's children, or the layer's roots for an object without a parent. The
    // list stays null if the parent index is out of range or there is no layer.
    const std::vector<std::size_t>* list = nullptr;
    if (o.parent) {
        if (*o.parent < fe.objects.size()) list = &fe.objects[*o.parent].children;
    } else if (const layer::Layer* l = layer_of(fe, *i)) {
        list = &l->roots;
    }
    if (!list) return done();
    const auto at = std::find(list->begin(), list->end(), *i);
    // The end test must come first, since stepping past end() is undefined.
    if (at == list->end() || at + 1 == list->end()) return done();
    return done(layer::handle(*(at + 1)));
}

vm::Result<Reply> get_parent_object(FrontEnd& fe, vm::Vm&, Args args) {
    auto i = lenient(fe, arg(args, 0));
    if (!i || !fe.objects[*i].parent) return done();
    return done(layer::handle(*fe.objects[*i].parent));
}

vm::Result<Reply> get_child_count(FrontEnd& fe, vm::Vm&, Args args) {
    auto i = lenient(fe, arg(args, 0));
    return done(i ? static_cast<std::uint32_t>(fe.objects[*i].children.size()) : 0);
}

// Replies with the address of the first user data with the given tag and writes its length through
// the third argument. With no object or no match, both are 0.
vm::Result<Reply> get_user_param(FrontEnd& fe, vm::Vm& vm, Args args) {
    if (args.empty()) return done();
    std::uint32_t addr = 0, len = 0;
    if (auto i = lenient(fe, arg(args, 0))) {
        for (const layer::UserData& u : fe.objects[*i].user_data) {
            if (u.tag != arg(args, 1)) continue;
            addr = u.addr;
            len = u.len;
            break;
        }
    }
    // The length is written even when nothing was found, so the script's variable never keeps an
    // old value. An address of 0 means the script doesn't want it.
    if (const std::uint32_t out = arg(args, 2); out != 0)
        if (auto w = vm.memory.write_u32(out, len); !w) return fail(vm::Error::memory(w.error()));
    return done(addr);
}

// Out of the i32 range (or not a number) is the old conversion's
// "indefinite" value.
std::uint32_t extent_word(float v) {
    // Casting such a float to an integer is undefined in C++, so it is caught first. Other values
    // drop their fraction: 12.9 gives 12 and -1.5 gives -1.
    if (!std::isfinite(v) || std::fabs(v) >= 2147483648.0f) return 0x80000000u;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
}

// An argument that finds no object is an error here, while the other natives answer with a plain
// reply.
vm::Result<Reply> get_calculated_extents(FrontEnd& fe, vm::Vm& vm, Args args) {
    auto i = lenient(fe, arg(args, 0));
    if (!i) return fail(vm::Error::native("GetCalculatedExtents: no object"));
    const draw::NoAssets none;
    // The empty assets stand in when none are loaded. The cast gives both arms one type, so a
    // reference is bound and no object is copied.
    const draw::F4 e = fe.measure(*i, {0.0f, 0.0f, 0.0f}, fe.assets ? *fe.assets : static_cast<const draw::Assets&>(none));
    const std::uint32_t w = extent_word(e[0]), h = extent_word(e[1]);
    // Width goes out before height, so a fault on the second address leaves the width written.
    if (auto r = vm.memory.write_u32(arg(args, 1), w); !r) return fail(vm::Error::memory(r.error()));
    if (auto r = vm.memory.write_u32(arg(args, 2), h); !r) return fail(vm::Error::memory(r.error()));
    return done(h);
}

constexpr NamedHandler kNatives[] = {
    {"LayerObj_GetObject", get_object},
    {"LayerObj_GetObjectID", get_object_id},
    {"LayerObj_GetChildObject", get_child_object},
    {"LayerObj_GetSiblingObject", get_sibling_object},
    {"LayerObj_GetParentObject", get_parent_object},
    {"LayerObj_GetChildCount", get_child_count},
    {"LayerObj_GetUserParam", get_user_param},
    {"LayerObj_GetCalculatedExtents", get_calculated_extents},
};

}  // namespace

// The table is static, so the span stays valid for the whole run.
std::span<const NamedHandler> tree_natives() { return kNatives; }

}  // namespace zvk_vrell::frontend::objects
