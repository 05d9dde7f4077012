#pragma once
// Key-framed paths of models, cards, the camera, sprites and puppets. The
// key tables stay in script memory and are read again on every step, so a
// script that rewrites its table changes the path at once. Main thread only.

#include <array>
#include <cstdint>
#include <string>

#include "zvk_core/result.hpp"
#include "zvk_vrell/layer/layer.hpp"
#include "zvk_vrell/memory.hpp"

namespace zvk_vrell::spline {

inline constexpr std::uint8_t kModel = 0, kCard = 1, kCamera = 2, kSprite = 3, kPuppet = 4, kRelativePuppet = 5;

using Quaternion = std::array<float, 4>;  // x, y, z, w

// Why a step wrote nothing: a key read outside script memory, or a table
// with fewer keys than its path needs.
struct Error {
    enum class Kind { Fault, TooFewKeys };
    Kind kind = Kind::Fault;
    memory::Fault fault;
    std::uint32_t count = 0;

    std::string text() const;
    bool operator==(const Error&) const = default;
};

template <class T>
using Result = zvk_core::Result<T, Error>;

// The N words of key `index` of the table at `base` (stride 4 N), or the
// fault of the first word that is not mapped. Addresses are formed in 64
// bits: a word past the end of the 32-bit space faults at 0xFFFFFFFF.
template <std::size_t N>
memory::Result<std::array<float, N>> key(const memory::Memory& memory, std::uint32_t base, std::uint32_t index);

// Marks the object as driven by a path of `kind`.
void begin(layer::Object& object, std::uint8_t kind);

// Places the object at progress `t` along the path of `count` keys at
// `base`. Every key is read before anything is written, so a failed step
// leaves the object (and `elapsed`) unchanged.
Result<void> update(layer::Object& object, std::uint8_t kind, const memory::Memory& memory, std::uint32_t base,
                    std::uint32_t count, float t, bool looping, std::uint32_t& elapsed, std::uint32_t frames);

Quaternion slerp(const Quaternion& a, const Quaternion& b, float t);

// The unit quaternion of a column-major rotation matrix.
Quaternion quaternion(const std::array<float, 16>& m);

extern template memory::Result<std::array<float, 2>> key<2>(const memory::Memory&, std::uint32_t, std::uint32_t);
extern template memory::Result<std::array<float, 7>> key<7>(const memory::Memory&, std::uint32_t, std::uint32_t);
extern template memory::Result<std::array<float, 9>> key<9>(const memory::Memory&, std::uint32_t, std::uint32_t);

}  // namespace zvk_vrell::spline
