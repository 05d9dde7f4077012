/*
 * Compresses texture levels to BC7 and keeps the results on disk for later runs. Both public
 * `cached` functions go through one routine, which hashes the size, level count and level 0 into a
 * file name, tries to read that file, and compresses and stores on a miss. The writer and the
 * reader share one layout: a fixed header followed by the levels back to back, whose sizes are
 * derived from the texture's size and not stored. Disk problems cost time but never the result.
 */
#include "zvk_assets/bc7_cache.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "zvk_assets/siphash.hpp"
#include "zvk_core/files.hpp"

namespace zvk_assets::compress {
namespace {

constexpr std::uint8_t magic[8] = {'Z', 'V', 'K', 'B', 'C', '7', 0x00, 0x01};
// The 8 magic bytes, then width, height and level count as four bytes each at offsets 8, 12 and
// 16.
constexpr std::size_t header_bytes = 20;

// Halves the side per level, rounding down and stopping at 1: a side of 5 gives 5, 2, 1, 1. The
// test for 32 is needed because shifting a 32-bit value by its full width or more is undefined.
std::uint32_t level_side(std::uint32_t side, std::size_t level) {
    return level >= 32 ? 1 : std::max<std::uint32_t>(1, side >> level);
}

// Reads byte by byte, so files are the same on machines of either byte order. Four bytes must be
// available. `put32` is its counterpart.
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

Bc7 compress_all(std::uint32_t width, std::uint32_t height, const Levels& levels) {
    Bc7 bc7{{}, width, height};
    for (std::size_t i = 0; i < levels.size(); ++i) {
        bc7.levels.push_back(encode_level(levels[i], level_side(width, i), level_side(height, i)));
    }
    return bc7;
}

// Returns nothing on purpose: the caller already holds the compressed levels, so a folder that
// can't be made or a failed write is just printed.
void store(const std::filesystem::path& path, const Bc7& bc7) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        std::fprintf(stderr, "%s: %s\n", path.string().c_str(), ec.message().c_str());
        return;
    }
    const auto written = zvk_core::write_atomic(path, zvk_core::with_extension(path, ".part"), cache_file_bytes(bc7));
    if (!written) std::fprintf(stderr, "%s: %s\n", path.string().c_str(), written.error().text().c_str());
}

// The span points into the texture, which must outlive it. A texture without levels gives an empty
// span.
std::span<const std::uint8_t> first_level(const texture::Texture& texture) {
    if (texture.levels.empty()) return {};
    return texture.levels[0];
}

// The key is padded to 16 hex digits: key 0x1f of an 8 by 4 texture gives
// "000000000000001f-8x4.bc7".
std::string file_name(std::uint32_t width, std::uint32_t height, std::uint64_t key) {
    return fmt::format("{:016x}-{}x{}.bc7", key, width, height);
}

// `levels()` gives the whole chain, by value or by reference; it is called
// only when the levels are compressed.
template <class MakeLevels>
Bc7 lookup_or_compress(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> level0,
                       std::size_t level_count, const std::optional<std::filesystem::path>& folder,
                       const MakeLevels& levels) {
    // Without a folder there is nothing to look up, so the hashing of level 0 is skipped too.
    if (!folder) return compress_all(width, height, levels());
    const std::uint64_t key = cache_key(width, height, level_count, level0);
    const std::filesystem::path path = *folder / file_name(width, height, key);
    if (const auto bytes = zvk_core::read_file(path)) {
        // A file that is missing, unreadable or doesn't match is simply a miss. The fresh result
        // is then stored under the same path, which replaces a bad entry.
        if (auto hit = read_cache_file(*bytes, width, height, level_count)) return std::move(*hit);
    }
    Bc7 bc7 = compress_all(width, height, levels());
    store(path, bc7);
    return bc7;
}

}  // namespace

// The order and widths of these writes are part of the cache format: changing them gives other
// file names, so existing entries would no longer be found. The level count and byte length are
// hashed as 64-bit values, which keeps the key independent of the size of `size_t`.
std::uint64_t cache_key(std::uint32_t width, std::uint32_t height, std::uint64_t level_count,
                        std::span<const std::uint8_t> level0) {
    SipHash13 hash(std::array<std::uint8_t, 16>{});
    hash.write_u32(width);
    hash.write_u32(height);
    hash.write_u64(level_count);
    hash.write_u64(level0.size());
    hash.write(level0);
    return hash.finish();
}

std::uint64_t cache_key(const texture::Texture& texture) {
    return cache_key(texture.width, texture.height, texture.levels.size(), first_level(texture));
}

std::string cache_file_name(const texture::Texture& texture) {
    return file_name(texture.width, texture.height, cache_key(texture));
}

// Must stay in step with `read_cache_file`. A change of layout needs another magic, or old files
// would be read by the new rules.
std::vector<std::uint8_t> cache_file_bytes(const Bc7& bc7) {
    std::vector<std::uint8_t> out(std::begin(magic), std::end(magic));
    put32(out, bc7.width);
    put32(out, bc7.height);
    put32(out, static_cast<std::uint32_t>(bc7.levels.size()));
    for (const auto& level : bc7.levels) out.insert(out.end(), level.begin(), level.end());
    return out;
}

std::optional<Bc7> read_cache_file(std::span<const std::uint8_t> bytes, std::uint32_t width, std::uint32_t height,
                                   std::size_t level_count) {
    // The size test has to come first, as the comparison and the fixed offsets below rely on a
    // whole header.
    if (bytes.size() < header_bytes || std::memcmp(bytes.data(), magic, sizeof magic) != 0) return std::nullopt;
    // The size and count are checked again although the name depends on them, because the level
    // sizes below are computed from the caller's values.
    if (le32(&bytes[8]) != width || le32(&bytes[12]) != height || le32(&bytes[16]) != level_count) {
        return std::nullopt;
    }
    Bc7 bc7{{}, width, height};
    std::size_t at = header_bytes;
    for (std::size_t i = 0; i < level_count; ++i) {
        const std::size_t size = level_bytes(level_side(width, i), level_side(height, i));
        // `at` never exceeds the file's size, so the subtraction can't wrap, whereas adding `size`
        // to `at` first might. A file cut short in any level is rejected as a whole.
        if (bytes.size() - at < size) return std::nullopt;
        bc7.levels.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    }
    return bc7;
}

Bc7 cached(const texture::Texture& texture, const std::optional<std::filesystem::path>& folder) {
    // The explicit return type hands the chain over by reference; without it the lambda would copy
    // all levels on a miss.
    return lookup_or_compress(texture.width, texture.height, first_level(texture), texture.levels.size(), folder,
                              [&]() -> const Levels& { return texture.levels; });
}

Bc7 cached(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> level0, std::size_t level_count,
           const std::optional<std::filesystem::path>& folder, const std::function<Levels()>& make_levels) {
    // `make_levels` returns by value, and that temporary lives until the compression that uses it
    // is done.
    return lookup_or_compress(width, height, level0, level_count, folder, make_levels);
}

}  // namespace zvk_assets::compress
