// Where an object stands, how it is turned and coloured, its flag bits and
// the input block of its layer.

#include <vector>

#include "zvk_vrell/frontend/object_natives.hpp"

namespace zvk_vrell::frontend::objects {

namespace {

using layer::Object;

// The fields these natives reach, by name letter.
enum class Field { Position, Colour, Rotation };

float& component(Object& o, Field f, std::size_t c) {
    switch (f) {
        case Field::Position: return o.position[c];
        case Field::Colour: return o.colour[c];
        default: return o.rotation[c];
    }
}

template <Field F, std::size_t C>
vm::Result<Reply> set_one(FrontEnd& fe, vm::Vm&, Args args) {
    auto i = strict(fe, arg(args, 0));
    if (!i) return zvk_core::fail(std::move(i.error()));
    component(fe.objects[*i], F, C) = arg_f32(args, 1);
    return done();
}

template <Field F, std::size_t C>
vm::Result<Reply> get_one(FrontEnd& fe, vm::Vm&, Args args) {
    auto i = lenient(fe, arg(args, 0));
    if (!i) return done();
    return done_f32(component(fe.objects[*i], F, C));
}

// Sets the first N components from arguments 1 .. N; the rest become 0.
template <Field F, std::size_t N, std::size_t Of>
vm::Result<Reply> set_all(FrontEnd& fe, vm::Vm&, Args args) {
    auto i = strict(fe, arg(args, 0));
    if (!i) return zvk_core::fail(std::move(i.error()));
    for (std::size_t c = 0; c < Of; ++c) component(fe.objects[*i], F, c) = c < N ? arg_f32(args, c + 1) : 0.0f;
    return done();
}

// Truncated, saturated to i32 and cut to its low 16 bits, as the old host
// stored them: -1.0 is 65535 and 70000.0 is 4464.
std::uint16_t size_of(float v) {
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(zvk_core::saturating_cast<std::int32_t>(v)));
}

template <bool Width>
vm::Result<Reply> set_size(FrontEnd& fe, vm::Vm&, Args args) {
    auto i = strict(fe, arg(args, 0));
    if (!i) return zvk_core::fail(std::move(i.error()));
    (Width ? fe.objects[*i].width : fe.objects[*i].height) = size_of(arg_f32(args, 1));
    return done();
}

template <bool Width>
vm::Result<Reply> get_size(FrontEnd& fe, vm::Vm&, Args args) {
    auto i = lenient(fe, arg(args, 0));
    if (!i) return done();
    return done(Width ? fe.objects[*i].width : fe.objects[*i].height);
}

vm::Result<Reply> get_flags(FrontEnd& fe, vm::Vm&, Args args) {
    auto i = lenient(fe, arg(args, 0));
    return done(i ? fe.objects[*i].flags : 0);
}

// Every descendant once; a child index past the list (a script cannot make
// one, but pack additions rebuild lists) is passed over.
template <bool Set>
vm::Result<Reply> change_flags(FrontEnd& fe, vm::Vm&, Args args) {
    auto i = lenient(fe, arg(args, 0));
    if (!i) return done();
    const std::uint32_t mask = arg(args, 1);
    const bool recursive = arg_bool(args, 2);
    // A parent cycle would revisit objects for ever; each is changed once.
    std::vector<bool> seen(fe.objects.size());
    std::vector<std::size_t> work{*i};
    while (!work.empty()) {
        const std::size_t k = work.back();
        work.pop_back();
        if (k >= fe.objects.size() || seen[k]) continue;
        seen[k] = true;
        Object& o = fe.objects[k];
        o.flags = Set ? o.flags | mask : o.flags & ~mask;
        if (recursive) work.insert(work.end(), o.children.begin(), o.children.end());
    }
    return done();
}

vm::Result<Reply> set_input_block(FrontEnd& fe, vm::Vm&, Args args) {
    auto i = lenient(fe, arg(args, 0));
    if (!i) return done();
    const std::size_t l = fe.objects[*i].layer;
    if (l >= fe.layers.size()) return done();
    if (fe.input_blocks.size() < fe.layers.size()) fe.input_blocks.resize(fe.layers.size(), false);
    fe.input_blocks[l] = arg_bool(args, 1);
    return done();
}

constexpr NamedHandler kNatives[] = {
    {"LayerObj_SetX", set_one<Field::Position, 0>},
    {"LayerObj_SetY", set_one<Field::Position, 1>},
    {"LayerObj_SetZ", set_one<Field::Position, 2>},
    {"LayerObj_GetX", get_one<Field::Position, 0>},
    {"LayerObj_GetY", get_one<Field::Position, 1>},
    {"LayerObj_GetZ", get_one<Field::Position, 2>},
    {"LayerObj_SetPosition", set_all<Field::Position, 3, 4>},
    {"LayerObj_SetW", set_size<true>},
    {"LayerObj_SetH", set_size<false>},
    {"LayerObj_GetW", get_size<true>},
    {"LayerObj_GetH", get_size<false>},
    {"LayerObj_SetRGBA", set_all<Field::Colour, 4, 4>},
    {"LayerObj_SetR", set_one<Field::Colour, 0>},
    {"LayerObj_SetG", set_one<Field::Colour, 1>},
    {"LayerObj_SetB", set_one<Field::Colour, 2>},
    {"LayerObj_SetA", set_one<Field::Colour, 3>},
    {"LayerObj_GetRotX", get_one<Field::Rotation, 0>},
    {"LayerObj_GetRotY", get_one<Field::Rotation, 1>},
    {"LayerObj_GetRotZ", get_one<Field::Rotation, 2>},
    {"LayerObj_SetRot", set_all<Field::Rotation, 3, 3>},
    {"LayerObj_SetRotX", set_one<Field::Rotation, 0>},
    {"LayerObj_SetRotY", set_one<Field::Rotation, 1>},
    {"LayerObj_SetRotZ", set_one<Field::Rotation, 2>},
    {"LayerObj_GetFlags", get_flags},
    {"LayerObj_SetFlag", change_flags<true>},
    {"LayerObj_ResetFlag", change_flags<false>},
    {"LayerObj_SetInputBlock", set_input_block},
};

}  // namespace

std::span<const NamedHandler> placement_natives() { return kNatives; }

}  // namespace zvk_vrell::frontend::objects
