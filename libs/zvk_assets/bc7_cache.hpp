#pragma once
// The disk cache of BC7-compressed textures: one file per texture, named
// by a hash of its full-size pixels, published by renaming a complete
// ".part" file so that processes sharing the folder see whole files only.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "zvk_assets/compress.hpp"
#include "zvk_assets/texture.hpp"

namespace zvk_assets::compress {

// SipHash-1-3 with a zero key over the width (u32), height (u32), level
// count (u64), byte length of level 0 (u64) and the bytes of level 0.
std::uint64_t cache_key(const texture::Texture& texture);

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

}  // namespace zvk_assets::compress
