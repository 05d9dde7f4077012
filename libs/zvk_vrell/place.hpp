#pragma once
// Placing 3-D objects: the matrices the scene and the front end share.

#include <array>
#include <cmath>

namespace zvk_vrell::place {

// The identity with elements 12, 13 and 14 set to `t`.
inline std::array<float, 16> translation(const std::array<float, 3>& t) {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, t[0], t[1], t[2], 1};
}

// The transpose of Rx(a) Ry(b) Rz(c) for r = (a, b, c): puppet roots use it.
inline std::array<float, 16> euler(const std::array<float, 3>& r) {
    const float sa = std::sin(r[0]), ca = std::cos(r[0]);
    const float sb = std::sin(r[1]), cb = std::cos(r[1]);
    const float sc = std::sin(r[2]), cc = std::cos(r[2]);
    return {cb * cc, -cb * sc, sb, 0,
            ca * sc + sa * sb * cc, ca * cc - sa * sb * sc, -sa * cb, 0,
            sa * sc - ca * sb * cc, sa * cc + ca * sb * sc, ca * cb, 0,
            0, 0, 0, 1};
}

}  // namespace zvk_vrell::place
