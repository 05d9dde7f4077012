#pragma once
// Whether the windowed commands block-compress their textures, and where
// the compressed levels are kept between runs.

#include <filesystem>
#include <optional>
#include <string>

namespace zvk_game {

struct Compression {
    bool bc7 = false;
    // The disk cache of compressed levels; none compresses every run.
    std::optional<std::filesystem::path> cache;
    bool operator==(const Compression&) const = default;
};

// On when `flag` is, or when ZVK_COMPRESS is exactly "1"; the cache is
// "cache/bc7" in the pack library folder when there is one. Nothing is
// created here.
Compression compression_when(bool flag);

// "cache/shaders" in the pack library folder, where the windowed commands
// keep compiled shaders; none when there is no library folder.
std::optional<std::filesystem::path> shader_cache_folder();

// The same rule with its inputs given: ZVK_COMPRESS's value when set, and
// the pack library folder when there is one.
Compression compression_for(bool flag, const std::optional<std::string>& zvk_compress,
                            const std::optional<std::filesystem::path>& library);

}  // namespace zvk_game
