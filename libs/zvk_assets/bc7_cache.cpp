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
constexpr std::size_t header_bytes = 20;

std::uint32_t level_side(std::uint32_t side, std::size_t level) {
    return level >= 32 ? 1 : std::max<std::uint32_t>(1, side >> level);
}

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

Bc7 compress_all(const texture::Texture& texture) {
    Bc7 bc7{{}, texture.width, texture.height};
    for (std::size_t i = 0; i < texture.levels.size(); ++i) {
        bc7.levels.push_back(
            encode_level(texture.levels[i], level_side(texture.width, i), level_side(texture.height, i)));
    }
    return bc7;
}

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

}  // namespace

std::uint64_t cache_key(const texture::Texture& texture) {
    SipHash13 hash(std::array<std::uint8_t, 16>{});
    hash.write_u32(texture.width);
    hash.write_u32(texture.height);
    hash.write_u64(texture.levels.size());
    const std::vector<std::uint8_t> none;
    const auto& level0 = texture.levels.empty() ? none : texture.levels[0];
    hash.write_u64(level0.size());
    hash.write(level0);
    return hash.finish();
}

std::string cache_file_name(const texture::Texture& texture) {
    return fmt::format("{:016x}-{}x{}.bc7", cache_key(texture), texture.width, texture.height);
}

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
    if (bytes.size() < header_bytes || std::memcmp(bytes.data(), magic, sizeof magic) != 0) return std::nullopt;
    if (le32(&bytes[8]) != width || le32(&bytes[12]) != height || le32(&bytes[16]) != level_count) {
        return std::nullopt;
    }
    Bc7 bc7{{}, width, height};
    std::size_t at = header_bytes;
    for (std::size_t i = 0; i < level_count; ++i) {
        const std::size_t size = level_bytes(level_side(width, i), level_side(height, i));
        if (bytes.size() - at < size) return std::nullopt;
        bc7.levels.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    }
    return bc7;
}

Bc7 cached(const texture::Texture& texture, const std::optional<std::filesystem::path>& folder) {
    if (!folder) return compress_all(texture);
    const std::filesystem::path path = *folder / cache_file_name(texture);
    if (const auto bytes = zvk_core::read_file(path)) {
        if (auto hit = read_cache_file(*bytes, texture.width, texture.height, texture.levels.size())) return *hit;
    }
    Bc7 bc7 = compress_all(texture);
    store(path, bc7);
    return bc7;
}

}  // namespace zvk_assets::compress
