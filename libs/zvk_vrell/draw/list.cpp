/*
 * Merges draw lists, looks up entries by layer or object, builds world matrices and records images
 * in an object's slots. Lookups scan in list order, so the first entry of a repeated key wins and
 * append() keeps the earlier list's entries ahead. Model::world and Puppet::root share quat_matrix
 * for quaternion placement, and bind_sprite builds on bind, whose result decides whether anything
 * more is written.
 */
#include "zvk_vrell/draw/list.hpp"

#include <cmath>
#include <iterator>

#include "zvk_vrell/layer/layer.hpp"

namespace zvk_vrell::draw {

namespace {

template <class T>
void move_onto(std::vector<T>& to, std::vector<T>& from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

using M3 = std::array<std::array<float, 3>, 3>;  // rows

M3 mul(const M3& a, const M3& b) {
    M3 out{};
    for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t c = 0; c < 3; ++c) out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
    }
    return out;
}

M3 rx(float t) { return {{{1, 0, 0}, {0, std::cos(t), -std::sin(t)}, {0, std::sin(t), std::cos(t)}}}; }
M3 ry(float t) { return {{{std::cos(t), 0, std::sin(t)}, {0, 1, 0}, {-std::sin(t), 0, std::cos(t)}}}; }
M3 rz(float t) { return {{{std::cos(t), -std::sin(t), 0}, {std::sin(t), std::cos(t), 0}, {0, 0, 1}}}; }

}  // namespace

// Takes `other` by value, so its elements can be moved out without touching the caller's list.
void DrawList::append(DrawList other) {
    move_onto(sprites, other.sprites);
    move_onto(texts, other.texts);
    move_onto(models, other.models);
    move_onto(puppets, other.puppets);
    move_onto(particles, other.particles);
    move_onto(sparks, other.sparks);
    move_onto(wipes, other.wipes);
    move_onto(xfs, other.xfs);
    move_onto(origins, other.origins);
    // The cut drops from the end: 30 particles plus 5 leave the first 32. Camera and view are
    // replaced only when `other` has one.
    if (particles.size() > kMaxParticles) particles.resize(kMaxParticles);
    if (other.camera) camera = other.camera;
    if (other.view) view = other.view;
}

// The pointer leads into `wipes`, so it must not be used after that vector grows or the list is
// gone.
std::optional<std::pair<const wipe::Mask*, std::uint32_t>> DrawList::wipe(std::uint32_t layer) const {
    for (const auto& w : wipes) {
        if (w.layer == layer) return std::pair{&w.mask, w.layer};
    }
    return std::nullopt;
}

Xf DrawList::xf_of(std::uint64_t object) const {
    for (const auto& [o, xf] : xfs) {
        if (o == object) return xf;
    }
    return Xf{};
}

// `q` must have unit length, since nothing here normalises it.
Matrix quat_matrix(const F4& q, const F3& t) {
    const auto [x, y, z, w] = q;
    return {1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w), 0,
            2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w), 0,
            2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y), 0,
            t[0], t[1], t[2], 1};
}

Matrix Model::world() const {
    const F3 t{pos[0], pos[1], pos[2]};
    if (use_quat != 0) return quat_matrix(quat, t);
    // Applied to a column vector, Y turns first, then X, then Z. Negated angles give the same
    // transposed sense as quat_matrix. The return line then writes `r` column by column.
    const M3 r = mul(mul(rz(-euler[2]), rx(-euler[0])), ry(-euler[1]));
    return {r[0][0], r[1][0], r[2][0], 0, r[0][1], r[1][1], r[2][1], 0, r[0][2], r[1][2], r[2][2], 0, t[0], t[1], t[2], 1};
}

std::pair<std::uint32_t, Matrix> Puppet::root() const {
    if (use_quat != 0) return {1, quat_matrix(quat, {pos[0], pos[1], pos[2]})};
    return {root_tag, root_matrix};
}

namespace {

constexpr std::uint16_t kTag = 0xFF00, kImage = 0xFF04, kSize = 0xFF08, kCentring = 0xD8, kOffsetX = 0xD2,
                        kOffsetY = 0xD4;

}  // namespace

bool bind(layer::Object& object, const TexRef& tex) {
    // The 8-bit frame fills bits 23 to 30, so it can't reach the top bit, and frame 0 still gives
    // a nonzero tag.
    const std::uint32_t tag = 0x80000000u | (std::uint32_t{tex.frame} << 23);
    const auto id = static_cast<std::uint32_t>(tex.id);
    if (object.slot(kTag) == tag && object.slot(kImage) == id) return false;
    object.set_slot(kTag, tag);
    object.set_slot(kImage, id);
    return true;
}

bool bind_sprite(layer::Object& object, const TexRef& tex, std::uint32_t size) {
    // An unchanged image ends the call here, so a new size alone is not stored.
    if (!bind(object, tex)) return false;
    object.set_slot(kSize, size);
    if (object.slots.has(kCentring) && (object.slot(kCentring) & 2) != 0) {
        const std::uint32_t width = size & 0xFFFF, height = size >> 16;
        // The half size is made signed before negation and then cut to 16 bits: width 65 gives
        // -32, stored as 0xFFE0.
        object.set_slot(kOffsetX, static_cast<std::uint16_t>(-static_cast<std::int32_t>(width / 2)));
        object.set_slot(kOffsetY, static_cast<std::uint16_t>(-static_cast<std::int32_t>(height / 2)));
    }
    return true;
}

}  // namespace zvk_vrell::draw
