/*
 * Settles texture compression and the cache folders. compression_when gathers the environment and
 * the library folder and hands them to compression_for, which holds the rule and reads nothing
 * itself.
 */
#include "zvk_game/play/compression.hpp"

#include <cstdlib>

#include "zvk_game/program/pack_start.hpp"

namespace zvk_game {

Compression compression_for(bool flag, const std::optional<std::string>& zvk_compress,
                            const std::optional<std::filesystem::path>& library) {
    if (!flag && zvk_compress != "1") return {};
    if (!library) return Compression{true, std::nullopt};
    return Compression{true, *library / "cache" / "bc7"};
}

Compression compression_when(bool flag) {
    std::optional<std::string> variable;
    // getenv gives null for an unset variable, and a string must not be built from null; variable
    // then stays empty, which compares unequal to "1".
    if (const char* value = std::getenv("ZVK_COMPRESS")) variable = value;
    return compression_for(flag, variable, pack_library_dir());
}

std::optional<std::filesystem::path> shader_cache_folder() {
    auto library = pack_library_dir();
    if (!library) return std::nullopt;
    return *library / "cache" / "shaders";
}

}  // namespace zvk_game
