#include "zvk_vrell/keys.hpp"

#include <algorithm>
#include <fstream>
#include <vector>

namespace zvk_vrell::keys {

bool apply_file(Entries& entries, std::span<const std::uint8_t> bytes) {
    if (bytes.size() <= 4) return false;
    const std::uint32_t magic = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
    if (magic != kFileMagic) return false;
    const std::span<const std::uint8_t> words = bytes.subspan(4, std::min(bytes.size(), kFileSize) - 4);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const unsigned shift = 8 * (i % 4);
        std::uint32_t& entry = entries[i / 4];
        entry = (entry & ~(0xFFu << shift)) | std::uint32_t{words[i]} << shift;
    }
    return true;
}

Keys Keys::with_file(std::optional<std::filesystem::path> path) {
    Keys keys;
    keys.path = std::move(path);
    (void)keys.load();
    return keys;
}

bool Keys::load() {
    if (!path) return false;
    std::ifstream in(*path, std::ios::binary);
    if (!in) return false;
    std::vector<std::uint8_t> bytes(kFileSize);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A short file ends the read early; anything else (a folder) is a read error.
    if (in.bad() || (in.fail() && !in.eof())) return false;
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return apply_file(entries, bytes);
}

}  // namespace zvk_vrell::keys
