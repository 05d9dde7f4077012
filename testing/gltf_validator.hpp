#pragma once
// Whether a missing glTF validator fails a test rather than skipping it:
// in CI it does, unless scripts/test said the installer could not fetch it
// (ZVK_NO_GLTF_VALIDATOR, set on a machine without the package registry).

#include <cstdlib>

namespace zvk_testing {

inline bool gltf_validator_required() {
    return std::getenv("CI") != nullptr && std::getenv("ZVK_NO_GLTF_VALIDATOR") == nullptr;
}

}  // namespace zvk_testing
