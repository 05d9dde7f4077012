#pragma once
// The disk cache of BC7-compressed textures: one file per texture, named
// by a hash of its full-size pixels, published by renaming a complete
// ".part" file so that processes sharing the folder see whole files only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zvk_assets/compress.hpp"
#include "zvk_assets/texture.hpp"

namespace zvk_assets::compress {

// SipHash-1-3 with a zero key over the width (u32), height (u32), level
// count (u64), byte length of level 0 (u64) and the bytes of level 0.
std::uint64_t cache_key(const texture::Texture& texture);
// The same for a texture known by its size, its level count and level 0.
std::uint64_t cache_key(std::uint32_t width, std::uint32_t height, std::uint64_t level_count,
                        std::span<const std::uint8_t> level0);

// "{key:016x}-{width}x{height}.bc7"
std::string cache_file_name(const texture::Texture& texture);

// The cache file of compressed levels.
std::vector<std::uint8_t> cache_file_bytes(const Bc7& bc7);
// The levels of a cache file when it matches the size and level count, or none.
std::optional<Bc7> read_cache_file(std::span<const std::uint8_t> bytes, std::uint32_t width, std::uint32_t height,
                                   std::size_t level_count);

// The texture's levels in BC7, read from `folder` when it holds a valid
// entry, else compressed and stored there. Without a folder, compressed
// every time. Never fails: cache problems are printed on standard error.
// `texture` has at least one level.
Bc7 cached(const texture::Texture& texture, const std::optional<std::filesystem::path>& folder);

using Levels = std::vector<std::vector<std::uint8_t>>;
// The same for a texture given by level 0 alone, whose full chain has
// `level_count` levels: `make_levels` gives all of them and is called only
// when they are compressed, never on a cache hit. Same key, file and blocks
// as `cached` of the whole texture.
Bc7 cached(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> level0, std::size_t level_count,
           const std::optional<std::filesystem::path>& folder, const std::function<Levels()>& make_levels);

}  // namespace zvk_assets::compress
