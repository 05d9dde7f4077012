// The three lights with which the painter lights the front end's 3-D
// models: one ambient colour and three directional lights.

#include <bit>
#include <cmath>

#include "zvk_vrell/frontend/natives.hpp"

namespace zvk_vrell::frontend {

namespace {

using zvk_core::fail;
using Triple = std::array<float, 3>;

// The painter hands these to the GPU, where a NaN or infinity would spread.
float finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// Takes three argument words as the bits of floats. A missing word reads as 0, and a NaN or
// infinity becomes 0 component by component, leaving the other two as given.
Triple floats(std::span<const std::uint32_t> args) {
    return {finite(std::bit_cast<float>(arg(args, 0))), finite(std::bit_cast<float>(arg(args, 1))),
            finite(std::bit_cast<float>(arg(args, 2)))};
}

// This accessor and the two templates below name a field at compile time, so that one setter and
// one getter can serve all the lights.
Triple& ambient(FrontEnd& fe) { return fe.ambient_colour; }
template <std::size_t N>
Triple& diffuse(FrontEnd& fe) {
    return fe.diffuse_colours[N];
}
template <std::size_t N>
Triple& direction(FrontEnd& fe) {
    return fe.light_directions[N];
}

// Replaces all three components at once. Finite values are stored as they are, without a clamp to
// 0..1.
template <Triple& (*Field)(FrontEnd&)>
vm::Result<Reply> set_colour(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    Field(fe) = floats(args);
    return done();
}

// Stores the direction scaled to length 1. For (0, 3, 4) the sum of squares is 25 and the factor
// 0.2, which gives (0, 0.6, 0.8).
template <std::size_t N>
vm::Result<Reply> set_direction(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    const auto [x, y, z] = floats(args);
    // Float sums depend on their order, so adding z, y and x differently could change the last
    // bits of the result.
    float s = z * z;
    s += y * y;
    s += x * x;
    // A zero vector has no direction and would divide by zero, so zeros are stored. Components too
    // small for their squares to be held as floats end here too.
    if (s == 0.0f) {
        fe.light_directions[N] = {};
        return done();
    }
    const float f = 1.0f / std::sqrt(s);
    fe.light_directions[N] = {finite(x * f), finite(y * f), finite(z * f)};
    return done();
}

// Red (or x) first; a fault leaves the earlier words written.
template <Triple& (*Field)(FrontEnd&)>
vm::Result<Reply> get(FrontEnd& fe, vm::Vm& vm, std::span<const std::uint32_t> args) {
    // Returns what is stored, so a direction reads back normalised and not as the script passed
    // it. The words written are the bits of the floats.
    const Triple& v = Field(fe);
    for (std::size_t k = 0; k < 3; ++k)
        if (auto w = vm.memory.write_u32(arg(args, k), std::bit_cast<std::uint32_t>(v[k])); !w)
            return fail(vm::Error::memory(w.error()));
    return done();
}

// Slots 0 to 2 are fixed at compile time, so a script picks a light by the native's name and
// cannot pass an index out of range.
constexpr NamedHandler kNatives[] = {
    {"General_Light_SetAmbientColour", set_colour<ambient>},
    {"General_Light_SetDiffuseColour_0", set_colour<diffuse<0>>},
    {"General_Light_SetDiffuseColour_1", set_colour<diffuse<1>>},
    {"General_Light_SetDiffuseColour_2", set_colour<diffuse<2>>},
    {"General_Light_SetDirection_0", set_direction<0>},
    {"General_Light_SetDirection_1", set_direction<1>},
    {"General_Light_SetDirection_2", set_direction<2>},
    {"General_Light_GetAmbientColour", get<ambient>},
    {"General_Light_GetDiffuseColour_0", get<diffuse<0>>},
    {"General_Light_GetDiffuseColour_1", get<diffuse<1>>},
    {"General_Light_GetDiffuseColour_2", get<diffuse<2>>},
    {"General_Light_GetDirection_0", get<direction<0>>},
    {"General_Light_GetDirection_1", get<direction<1>>},
    {"General_Light_GetDirection_2", get<direction<2>>},
};

}  // namespace

std::span<const NamedHandler> general_light_natives() { return kNatives; }

}  // namespace zvk_vrell::frontend
