#pragma once
// Placing 3-D objects: the matrices the scene and the front end share.

#include <array>

namespace zvk_vrell::place {

// The identity with elements 12, 13 and 14 set to `t`.
inline std::array<float, 16> translation(const std::array<float, 3>& t) {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, t[0], t[1], t[2], 1};
}

}  // namespace zvk_vrell::place
